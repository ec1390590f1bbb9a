/*
 * Runs small commands that arm a trap and throw a `Failure`, to check that the armed trap and the
 * error code together decide what follows: a silent return to the menu, or an error screen with a
 * bell, after which a key starts the command again. The fixture writes the speed file first, so
 * each script reaches the main menu with its blank, and the digit after it runs the entry one
 * below its number.
 */
#include <gtest/gtest.h>

#include "console/failure.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::Scenario;

class Traps : public Scenario {
 protected:
  Traps() { writeFile("KLOVIX10.MHZ", "33\r\n"); }
};

// Outside the test so that a command without captures can count its own starts; the test sets it
// to 0 first.
int starts = 0;

TEST_F(Traps, UnhandledCodeReturnsToTheMenuWithoutAMessage) {
  CommandTable commands{};
  commands[0] = [](Shell& shell) {
    shell.armTrap(TrapId::ListFileFile);
    throw Failure{ErrorCode::DiskFull};
  };
  display.type(" 1");
  run(commands);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(Traps, HandledCodeShowsItsScreenAndRestartsTheCommand) {
  starts = 0;
  CommandTable commands{};
  commands[1] = [](Shell& shell) {
    shell.discardState();
    shell.armTrap(TrapId::ListFileFile);
    // Only the first start fails; otherwise every restart would bring the error screen back.
    if (++starts == 1) throw Failure{ErrorCode::FileNotFound};
    shell.console().clearScreen();
    shell.console().print("second start");
    shell.console().waitKey();
  };
  // The 2 starts the command and the k leaves the error screen. The second start then waits with
  // no keys left, which ends the run.
  display.type(" 2k");
  run(commands);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(at(1, 1, 12), "second start");
}

TEST_F(Traps, BadNameScreenLayout) {
  CommandTable commands{};
  commands[3] = [](Shell& shell) {
    shell.console().setColour(2);
    shell.armTrap(TrapId::DeleteFileFile);
    throw Failure{ErrorCode::BadFileName};
  };
  display.type(" 4");  // the script ends at the screen's key wait
  run(commands);
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name");
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(14, 28), 2);
  EXPECT_EQ(display.bells(), 1);
}

// Read when the command runs, so each test must set it before `run`.
ErrorCode printerCode = ErrorCode::DeviceFault;

TEST_F(Traps, PrinterWriteFailureShowsTheScreen) {
  CommandTable commands{};
  commands[2] = [](Shell& shell) {
    shell.armTrap(TrapId::PrintFileFile);
    throw Failure{printerCode};
  };
  printerCode = ErrorCode::DeviceFault;
  display.type(" 3");
  run(commands);
  EXPECT_EQ(at(12, 21, 41), "Bad  File  Name    OR    Printer  Not  On");
}

TEST_F(Traps, PrinterOutOfPaperReturnsToTheMenu) {
  CommandTable commands{};
  commands[2] = [](Shell& shell) {
    shell.armTrap(TrapId::PrintFileFile);
    throw Failure{printerCode};
  };
  printerCode = ErrorCode::OutOfPaper;
  display.type(" 3");
  run(commands);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(Traps, LaterStepIsDecidedByTheTable) {
  CommandTable commands{};
  commands[0] = [](Shell& shell) {
    shell.armTrap(TrapId::Listing);
    try {
      throw Failure{ErrorCode::FileNotFound};
    } catch (const Failure& failure) {
      // The answer depends on the trap armed at that moment. For `Listing` a missing file lets the
      // command go on to its next step; where the answer is no, the bare `throw` passes the same
      // failure on to the shell.
      if (!shell.goesOnLater(failure)) throw;
    }
    shell.armTrap(TrapId::MakeFileFile);
    try {
      throw Failure{ErrorCode::BadFileName};
    } catch (const Failure& failure) {
      if (!shell.goesOnLater(failure)) throw;  // 64 restarts: not a later step
      shell.console().print("wrongly went on");
    }
  };
  display.type(" 1");
  run(commands);
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name");
}

}  // namespace
}  // namespace klovix
