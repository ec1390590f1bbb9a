/*
 * Draws the name as a block of three lines, each 25 columns wide, with the version below, and
 * holds it until a key. Text mode and the width of 80 are set before anything is placed.
 */
#include "shell/title_screen.hpp"

#include "console/console.hpp"

namespace klovix {

void showTitleScreen(Console& console) {
  console.clearScreen();
  console.setScreenMode(ScreenMode::Text);
  console.setWidth(80);

  const std::string bar(25, ' ');
  console.placeCursor(11, 29);
  console.setColour(0, 1);
  console.print(bar);
  console.placeCursor(12, 29);
  console.setColour(2, 1);
  console.print("       K L O V I X       ");
  console.placeCursor(13, 29);
  console.print(bar);
  console.placeCursor(21, 37);
  console.setColour(1, 0);
  console.print("Ver. - 1.0");

  console.waitKey();
}

}  // namespace klovix
