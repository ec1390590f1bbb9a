/*
 * Fills one screen saying that a name is in use and which menu key deletes its file, then waits
 * for a key. The wording is shared, and the TakenName supplies the words that differ between word
 * lists and reports.
 */
#include "commands/common/warning_screen.hpp"

#include <string>

#include "console/console.hpp"

namespace klovix {

void warningScreen(Console& console, const TakenName& taken, std::string_view fileName) {
  console.beep();
  console.clearScreen();
  console.placeCursor(8, 32);
  console.setColour(31);
  console.print("W  A  R  N  I  N  G");
  console.placeCursor(12, 26);
  console.setColour(2);
  // No separators here, so the kind, the name in its own colour and the rest read as one sentence.
  console.print(std::string(taken.kind) + " ", Separator::None);
  console.setColour(1);
  console.print(fileName, Separator::None);
  console.setColour(2);
  console.print(" already exists");
  console.placeCursor(14, 26);
  console.print("You can't overwrite this " + std::string(taken.noun));
  console.placeCursor(16, 26);
  console.print("You must delete the " + std::string(taken.noun) + " first");
  console.placeCursor(18, 26);
  console.print("Please choose No.# " + std::string(taken.deleteKey) + " from menu");
  console.placeCursor(23, 32);
  console.setColour(1);
  console.print("HIT KEY TO CONTINUE");
  console.waitKey();
}

}  // namespace klovix
