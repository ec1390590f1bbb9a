/*
 * Shrinks a diamond of four boxes around the point (160, 99), then prints the praise over it. Each
 * box starts where the last one ended, so the order of the calls matters: at r = 24 the corners
 * run (88, 99), (160, 75), (232, 99), (160, 123) and back.
 */
#include "commands/spelltest/test_phases.hpp"
#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {

void rewardAnimation(Shell& shell) {
  Console& console = shell.console();
  GraphicsScreen& graphics = console.graphics();
  graphics.setColour(0, 1);
  // 34 ever smaller four-pane figures, each pane from the corner the last
  // one ended at.
  for (int r = 123; r >= 24; r -= 3) {
    shell.delay(shell.speed().boxDelay);
    graphics.box({160 - 3 * r, 99}, {160, 99 - r}, 2);
    graphics.boxFromLastPoint({160 + 3 * r, 99}, 2);
    graphics.boxFromLastPoint({160, 99 + r}, 2);
    graphics.boxFromLastPoint({160 - 3 * r, 99}, 2);
  }
  const std::string blanks(9, ' ');
  console.placeCursor(11, 16);
  console.print(blanks);
  console.placeCursor(12, 16);
  console.print(blanks);
  console.placeCursor(13, 13);
  console.print("    VERY GOOD   ");
  console.placeCursor(14, 16);
  console.print(blanks);
  console.placeCursor(15, 16);
  console.print(blanks);
}

}  // namespace klovix
