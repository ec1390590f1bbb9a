#include "shell/shell.hpp"

#include <chrono>
#include <cmath>

#include "console/console.hpp"
#include "console/file_store.hpp"
#include "console/number_form.hpp"
#include "shell/message_screens.hpp"
#include "shell/title_screen.hpp"

namespace klovix {
namespace {

constexpr std::string_view kSpeedFileName = "KLOVIX10.MHZ";
const std::string kMenuRule =
    "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

}  // namespace

Shell::Shell(Console& console, const CommandTable& commands, double timeScale)
    : console_(console), commands_(commands), timeScale_(timeScale) {}

void Shell::run() {
  showTitleScreen(console_);
  Next next = Next::MainMenu;
  for (;;) {
    try {
      switch (next) {
        case Next::MainMenu:
          next = mainMenu();
          break;
        case Next::SpeedMenu:
          speedMenu();
          next = Next::MainMenu;
          break;
        case Next::Command:
          if (Command command = commands_[commandKey_ - 1]) command(*this);
          next = Next::MainMenu;
          break;
      }
    } catch (const Failure& failure) {
      next = handle(failure);
    } catch (const RestartCommand&) {
      next = Next::Command;
    }
  }
}

void Shell::armTrap(TrapId trap, std::string subject) {
  trap_ = trap;
  trapSubject_ = std::move(subject);
}

Shell::Next Shell::handle(const Failure& failure) {
  const std::optional<TrapRule> rule = trapRule(trap_, failure.code);
  if (!rule) return Next::MainMenu;
  runAction(rule->action);
  switch (rule->restart) {
    case RestartPoint::CommandStart:
      return Next::Command;
    case RestartPoint::SpeedMenu:
      return Next::SpeedMenu;
    case RestartPoint::MainMenu:
    case RestartPoint::LaterStep:  // a command that goes on later catches it itself
      break;
  }
  return Next::MainMenu;
}

bool Shell::goesOnLater(const Failure& failure) {
  const std::optional<TrapRule> rule = trapRule(trap_, failure.code);
  if (!rule || rule->restart != RestartPoint::LaterStep) return false;
  runAction(rule->action);
  return true;
}

// A failure inside the action itself reaches no trap: it ends the program.
void Shell::runAction(TrapAction action) {
  try {
    switch (action) {
      case TrapAction::None:
        break;
      case TrapAction::BadNameScreen:
        badNameScreen(console_);
        break;
      case TrapAction::GreenBadNameScreen:
        console_.setColour(2);
        badNameScreen(console_);
        break;
      case TrapAction::BadNameOrPrinterScreen:
        badNameOrPrinterScreen(console_);
        break;
      case TrapAction::NewStudentScreen:
        newStudentScreen(console_);
        break;
      case TrapAction::CreatedMessage:
        createdMessage(console_, trapSubject_);
        break;
    }
  } catch (const Failure& failure) {
    throw TrapFailure{failure.code};
  }
}

void Shell::delay(float counts) {
  const double passes = counts < 1 ? 0 : std::floor(counts);
  if (passes == 0 || speed_.speedMhz <= 0 || timeScale_ <= 0) return;
  const double seconds = passes * 0.010 / speed_.speedMhz * timeScale_;
  console_.pause(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
}

void Shell::discardState() {
  console_.discardState();
  speed_ = {};
}

Shell::Next Shell::mainMenu() {
  discardState();
  const std::string time = console_.timeText();
  console_.random().seed(leadingNumber(time.substr(3, 2) + time.substr(6, 2)));
  armTrap(TrapId::SpeedFile);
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

  static constexpr std::array<std::string_view, 5> kEntries = {
      "1 -- Make File                  6 -- Test",
      "2 -- List File                  7 -- List Report",
      "3 -- Print File                 8 -- Print Report",
      "4 -- Delete File                9 -- Delete Report",
      "5 -- Report Log                 0 -- Quit KLOVIX",
  };
  console_.setColour(9);
  int row = 11;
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

int Shell::pollMenuKey() {
  for (;;) {
    const Key key = console_.waitKey();
    if (!key.isExtended() && key.ch >= '0' && key.ch <= '9') return key.ch - '0';
  }
}

bool Shell::readSpeed() {
  FileStore& files = console_.files();
  std::optional<SpeedSetting> row;
  try {
    files.openInput(1, kSpeedFileName);
    row = lookupSpeed(files.readNumberField(1));
  } catch (const Failure& failure) {
    // A missing file goes to the speed menu through the trap. An empty or
    // unreadable one holds no number and counts as unknown content, or every
    // entry to the main menu would fail on it again.
    if (failure.code == ErrorCode::FileNotFound) throw;
  }
  files.close(1);
  if (row) {
    speed_ = *row;
    return true;
  }
  try {
    files.deleteFile(kSpeedFileName);
  } catch (const Failure&) {
    // It cannot be deleted; the speed menu's choice is then kept in memory.
  }
  return false;
}

void Shell::speedMenu() {
  console_.clearScreen();
  console_.beep();
  console_.setScreenMode(ScreenMode::Text);
  console_.setColour(9);
  static constexpr std::array<std::string_view, 7> kLines = {
      "1 --  8 MHZ", "2 -- 16 MHZ", "3 -- 20 MHZ", "4 -- 25 MHZ", "5 -- 33 MHZ", "6 -- 50 MHZ", "7 -- 66 MHZ",
  };
  int row = 5;
  for (std::string_view line : kLines) {
    console_.placeCursor(row, 34);
    console_.print(line);
    row += 2;
  }
  console_.setColour(1);
  console_.placeCursor(22, 15);
  console_.print("Enter Speed of Computer  (1 - 7) ", Separator::None);
  console_.setColour(18);
  console_.print("?");

  int choice = 0;
  while (choice == 0) {
    const Key key = console_.waitKey();
    if (!key.isExtended() && key.ch >= '1' && key.ch <= '7') choice = key.ch - '0';
  }
  const SpeedSetting& chosen = kSpeedTable[choice - 1];
  FileStore& files = console_.files();
  try {
    files.openOutput(1, kSpeedFileName);
    files.writeRecord(1, {RecordItem{chosen.speedMhz}});
    files.close(1);
    unsavedSpeed_.reset();
  } catch (const Failure&) {
    // The choice holds for this run even where the file cannot be written.
    console_.discardState();
    unsavedSpeed_ = chosen;
  }
}

}  // namespace klovix
