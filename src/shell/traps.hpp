#pragma once

#include <optional>

#include "console/failure.hpp"

namespace klovix {

// Every trap the program arms. At most one is in force at a time.
enum class TrapId {
  SpeedFile,
  Listing,
  MakeFileFile,
  ListFileFile,
  PrintFileFile,
  DeleteFileFile,
  ReportLogFile,
  TestReport,
  TestFile,
  ListReportFile,
  PrintReportFile,
  DeleteReportFile,
};

enum class TrapAction {
  None,
  BadNameScreen,
  GreenBadNameScreen,
  BadNameOrPrinterScreen,
  NewStudentScreen,
};

enum class RestartPoint {
  LaterStep,     // the command goes on at its next step, keeping what it holds
  CommandStart,  // the same command again, from its beginning
  MainMenu,
  SpeedMenu,
};

struct TrapRule {
  ErrorCode code;
  TrapAction action;
  RestartPoint restart;
};

// The rule of `trap` for `code`; none when the trap does not handle it, which
// sends the program to the main menu without a message.
std::optional<TrapRule> trapRule(TrapId trap, ErrorCode code);

}  // namespace klovix
