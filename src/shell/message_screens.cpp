/*
 * Shows the full-screen notices that Shell::runAction calls for. Each returns after one key; where
 * the program goes next is decided by the trap's restart point, not here.
 */
#include "shell/message_screens.hpp"

#include "console/console.hpp"

namespace klovix {
namespace {

// The caller passes the column that suits its text: 15 characters from column 33 sit in the middle
// of 80 columns.
void badNameLines(Console& console, int column, std::string_view text) {
  console.clearScreen();
  console.placeCursor(12, column);
  console.print(text);
  console.endLine();
  console.columnStep(28);
  console.print("Please hit key to Re-Enter");
  console.beep();
  console.waitKey();
}

}  // namespace

void badNameScreen(Console& console) { badNameLines(console, 33, "Bad  File  Name"); }

void badNameOrPrinterScreen(Console& console) {
  badNameLines(console, 21, "Bad  File  Name    OR    Printer  Not  On");
}

void newStudentScreen(Console& console) {
  console.clearScreen();
  console.placeCursor(12, 29);
  console.print("If you have a New Student");
  console.columnStep(27);
  console.print("Please go to Report Log first");
  console.columnStep(33);
  console.print("Hit key for Menu");
  console.beep();
  console.waitKey();
}

}  // namespace klovix
