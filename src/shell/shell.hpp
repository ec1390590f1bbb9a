#pragma once

#include <array>
#include <optional>
#include <string>

#include "console/failure.hpp"
#include "shell/speed_table.hpp"
#include "shell/traps.hpp"

namespace klovix {

class Console;
class Shell;

// A menu command: runs to its end and returns, or leaves through a Failure.
using Command = void (*)(Shell&);

// The commands of menu keys 1 to 9; an empty entry returns to the main menu.
using CommandTable = std::array<Command, 9>;

// Thrown by a command to start itself again from its beginning.
struct RestartCommand {};

// Thrown when a failure happens while a trap's own action runs: it reaches
// no trap, and the program ends with an error report.
struct TrapFailure {
  ErrorCode code;

  // The report: the failure's name and code, "while handling an earlier
  // error".
  std::string report() const;
};

// The program's spine: the title screen, the main menu loop, the speed
// setting and the traps.
class Shell {
 public:
  // `timeScale` multiplies every pause (0 makes them instant).
  Shell(Console& console, CommandTable commands, double timeScale);

  // Shows the title screen and runs the main menu until the program ends by
  // throwing ProgramEnd (or TrapFailure).
  [[noreturn]] void run();

  Console& console() { return console_; }
  const SpeedSetting& speed() const { return speed_; }

  // Makes `trap` the trap in force.
  void armTrap(TrapId trap);

  // For the one case a command catches a failure itself: true when the trap
  // in force goes on at a later step for this code, after running its action.
  // Otherwise the caller rethrows.
  bool goesOnLater(const Failure& failure);

  // A delay loop of `counts` counts at the speed in force.
  void delay(float counts);

  // Discards all state: files closed, music silenced, variables reset.
  void discardState();

  // Whether the command now running has been let in by the teacher's word;
  // it stays let in while it starts itself again, until the main menu.
  bool teacherLetIn() const { return teacherLetIn_; }
  void letTeacherIn() { teacherLetIn_ = true; }

 private:
  enum class Next { MainMenu, SpeedMenu, Command };

  // The main menu and the speed setting (main_menu.cpp, speed_setting.cpp).
  Next mainMenu();
  void drawMenu();
  void drawMenuTitle();
  void drawMenuEntries();
  int pollMenuKey();
  Next handle(const Failure& failure);
  void runAction(TrapAction action);

  bool readSpeed();
  void speedMenu();

  Console& console_;
  CommandTable commands_;
  double timeScale_;
  SpeedSetting speed_;
  // A speed chosen in this run that could not be written to the speed file;
  // it stands in for the file so the user is not asked again and again.
  std::optional<SpeedSetting> unsavedSpeed_;
  TrapId trap_ = TrapId::SpeedFile;
  int commandKey_ = 0;
  bool teacherLetIn_ = false;
};

}  // namespace klovix
