/*
 * Runs one pass of the main menu and tells Shell::run what comes next. Each pass discards the
 * state, finds the speed again, draws the screen and waits for a digit. Keys 1 to 9 stay in
 * commandKey_, which Shell::run uses to pick the command, while 0 ends the program through
 * ProgramEnd.
 */
#include <array>
#include <string>

#include "console/console.hpp"
#include "console/number_form.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

const std::string kMenuRule =
    "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

}  // namespace

Shell::Next Shell::mainMenu() {
  discardState();
  const std::string time = console_.timeText();
  // Seeds the random numbers from two pairs of characters of the time: a text of 14:05:09 gives
  // "0509".
  console_.random().seed(leadingNumber(time.substr(3, 2) + time.substr(6, 2)));
  // Must come before readSpeed, which lets FileNotFound through; this trap turns it into a visit
  // to the speed menu.
  armTrap(TrapId::SpeedFile);
  // discardState has just cleared speed_, so it is set here before drawMenu prints its label. A
  // speed that could not be saved takes precedence over the file.
  if (unsavedSpeed_) {
    speed_ = *unsavedSpeed_;
  } else if (!readSpeed()) {
    return Next::SpeedMenu;
  }
  drawMenu();
  commandKey_ = pollMenuKey();
  if (commandKey_ == 0) throw ProgramEnd{0};
  return Next::Command;
}

void Shell::drawMenu() {
  console_.clearScreen();
  // A failure may leave the graphics screen in force; the menu is always text.
  console_.setScreenMode(ScreenMode::Text);
  console_.setWidth(80);
  drawMenuTitle();
  drawMenuEntries();
}

void Shell::drawMenuTitle() {
  const std::string band(33, ' ');
  console_.placeCursor(4, 23);
  console_.setColour(2, 1);
  console_.print(band);
  console_.placeCursor(5, 23);
  console_.print("           K L O V I X           ");
  console_.placeCursor(6, 23);
  console_.print(band);
  console_.setColour(4, 0);
  console_.print(kMenuRule);
  console_.columnStep(5);
  console_.setColour(2);
  console_.print(console_.dateText(), Separator::None);
  console_.columnStep(35);
  console_.setColour(15);
  console_.print("MAIN MENU", Separator::None);
  console_.columnStep(63);
  console_.setColour(2);
  console_.print("Speed = ", Separator::None);
  console_.setColour(12);
  console_.print(speed_.speedLabel);
  console_.setColour(4);
  console_.print(kMenuRule);
}

void Shell::drawMenuEntries() {
  static constexpr std::array<std::string_view, 5> kEntries = {
      "1 -- Make File                  6 -- Test",
      "2 -- List File                  7 -- List Report",
      "3 -- Print File                 8 -- Print Report",
      "4 -- Delete File                9 -- Delete Report",
      "5 -- Report Log                 0 -- Quit KLOVIX",
  };
  console_.setColour(9);
  int row = 11;
  // The five entries land on rows 11, 13, 15, 17 and 19.
  for (std::string_view entry : kEntries) {
    console_.placeCursor(row, 17);
    console_.print(entry);
    row += 2;
  }

  console_.placeCursor(23, 24);
  console_.print("Enter Number ( ", Separator::None);
  console_.setColour(11);
  console_.print("1 - 9 ", Separator::None);
  console_.setColour(9);
  console_.print(" or ", Separator::None);
  console_.setColour(11);
  console_.print(" 0 ", Separator::None);
  console_.setColour(9);
  console_.print(") ", Separator::None);
  console_.setColour(18);
  console_.print("?");
}

// Extended keys and anything but a digit are dropped without a sign, so the result is 0 to 9.
int Shell::pollMenuKey() {
  for (;;) {
    const Key key = console_.waitKey();
    if (!key.isExtended() && key.ch >= '0' && key.ch <= '9') return key.ch - '0';
  }
}

}  // namespace klovix
