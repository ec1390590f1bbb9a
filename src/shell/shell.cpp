/*
 * Runs the program as a loop over one value, the place to go next, which menus, commands and trap
 * rules settle. A command returns, or leaves by a Failure or RestartCommand, and the loop turns
 * each into the next place. Failures are looked up under the trap armed last, so a command must
 * arm its own before the step that can fail.
 */
#include "shell/shell.hpp"

#include <chrono>
#include <cmath>
#include <string>

#include "console/console.hpp"
#include "shell/message_screens.hpp"
#include "shell/title_screen.hpp"

namespace klovix {

std::string TrapFailure::report() const {
  return std::string(errorName(code)) + " (error " + std::to_string(static_cast<int>(code)) +
         ") while handling an earlier error";
}

Shell::Shell(Console& console, CommandTable commands, double timeScale)
    : console_(console), commands_(commands), timeScale_(timeScale) {}

void Shell::run() {
  showTitleScreen(console_);
  Next next = Next::MainMenu;
  for (;;) {
    // The try stands inside the loop, so a Failure ends one round only. TrapFailure is a type of
    // its own, matches neither handler and leaves run().
    try {
      switch (next) {
        case Next::MainMenu:
          teacherLetIn_ = false;
          next = mainMenu();
          break;
        case Next::SpeedMenu:
          speedMenu();
          next = Next::MainMenu;
          break;
        case Next::Command:
          // commandKey_ must be 1 to 9 here; it keeps its value over a restart, which is how the
          // same command runs again.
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

void Shell::armTrap(TrapId trap) { trap_ = trap; }

Shell::Next Shell::handle(const Failure& failure) {
  const std::optional<TrapRule> rule = trapRule(trap_, failure.code);
  if (!rule) return Next::MainMenu;
  runAction(rule->action);
  switch (rule->restart) {
    case RestartPoint::CommandStart: return Next::Command;
    case RestartPoint::SpeedMenu: return Next::SpeedMenu;
    case RestartPoint::MainMenu:
    case RestartPoint::LaterStep:  // a command that goes on later catches it itself
      break;
  }
  return Next::MainMenu;
}

bool Shell::goesOnLater(const Failure& failure) {
  const std::optional<TrapRule> rule = trapRule(trap_, failure.code);
  if (!rule || rule->restart != RestartPoint::LaterStep) return false;
  // Run only once the answer is sure to be true: after false the caller rethrows, and handle()
  // runs the action instead.
  runAction(rule->action);
  return true;
}

// A failure inside the action itself reaches no trap: it ends the program.
void Shell::runAction(TrapAction action) {
  try {
    switch (action) {
      case TrapAction::None: break;
      case TrapAction::BadNameScreen: badNameScreen(console_); break;
      case TrapAction::GreenBadNameScreen:
        console_.setColour(2);
        badNameScreen(console_);
        break;
      case TrapAction::BadNameOrPrinterScreen: badNameOrPrinterScreen(console_); break;
      case TrapAction::NewStudentScreen: newStudentScreen(console_); break;
    }
  } catch (const Failure& failure) {
    throw TrapFailure{failure.code};
  }
}

void Shell::delay(float counts) {
  const double passes = counts < 1 ? 0 : std::floor(counts);
  if (passes == 0 || speed_.speedMhz <= 0 || timeScale_ <= 0) return;
  // At scale 1, 1500 counts at 8 MHz give 1500 * 0.010 / 8 = 1.875 seconds.
  const double seconds = passes * 0.010 / speed_.speedMhz * timeScale_;
  console_.pause(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
}

// Leaves the speed at 0, so delay() returns at once until a speed is set again; the trap in force
// stays.
void Shell::discardState() {
  console_.discardState();
  speed_ = {};
}

}  // namespace klovix
