/*
 * Decides what follows a failure. A constant table is searched by the trap in force and the error
 * code, and the row found gives the action to run and the point to restart from. Shell::handle and
 * Shell::goesOnLater both ask here, and the lookup itself changes nothing.
 */
#include "shell/traps.hpp"

#include <array>

namespace klovix {
namespace {

// The trap and the code inside the rule together form the key. ListFileFile with BadFileName, for
// example, gives BadNameScreen and CommandStart. A LaterStep row needs a command that catches the
// failure itself and asks goesOnLater; if it reaches Shell::handle instead, the action runs and
// the main menu follows.
struct TrapRow {
  TrapId trap;
  TrapRule rule;
};

using enum ErrorCode;
using enum TrapAction;
using enum RestartPoint;

// The whole trap table: one row per handled code of each trap.
constexpr std::array kTrapTable = {
    TrapRow{TrapId::SpeedFile, {FileNotFound, None, SpeedMenu}},
    TrapRow{TrapId::Listing, {FileNotFound, None, LaterStep}},
    TrapRow{TrapId::MakeFileFile, {FileNotFound, None, LaterStep}},
    TrapRow{TrapId::MakeFileFile, {BadFileName, BadNameScreen, CommandStart}},
    TrapRow{TrapId::ListFileFile, {FileNotFound, BadNameScreen, CommandStart}},
    TrapRow{TrapId::ListFileFile, {BadFileName, BadNameScreen, CommandStart}},
    TrapRow{TrapId::PrintFileFile, {DeviceFault, BadNameOrPrinterScreen, CommandStart}},
    TrapRow{TrapId::PrintFileFile, {FileNotFound, BadNameOrPrinterScreen, CommandStart}},
    TrapRow{TrapId::PrintFileFile, {BadFileName, BadNameOrPrinterScreen, CommandStart}},
    TrapRow{TrapId::DeleteFileFile, {FileNotFound, BadNameScreen, CommandStart}},
    TrapRow{TrapId::DeleteFileFile, {BadFileName, BadNameScreen, CommandStart}},
    TrapRow{TrapId::ReportLogFile, {FileNotFound, None, LaterStep}},  // the report is made
    TrapRow{TrapId::TestReport, {FileNotFound, NewStudentScreen, MainMenu}},
    TrapRow{TrapId::TestFile,
            {FileNotFound, BadNameScreen, LaterStep}},  // back to the word-list choice
    TrapRow{TrapId::TestFile, {BadFileName, BadNameScreen, LaterStep}},
    TrapRow{TrapId::ListReportFile, {FileNotFound, GreenBadNameScreen, CommandStart}},
    TrapRow{TrapId::ListReportFile, {BadFileName, GreenBadNameScreen, CommandStart}},
    TrapRow{TrapId::PrintReportFile, {DeviceFault, BadNameOrPrinterScreen, CommandStart}},
    TrapRow{TrapId::PrintReportFile, {FileNotFound, BadNameOrPrinterScreen, CommandStart}},
    TrapRow{TrapId::PrintReportFile, {BadFileName, BadNameOrPrinterScreen, CommandStart}},
    TrapRow{TrapId::DeleteReportFile, {FileNotFound, BadNameScreen, CommandStart}},
    TrapRow{TrapId::DeleteReportFile, {BadFileName, BadNameScreen, CommandStart}},
};

}  // namespace

std::optional<TrapRule> trapRule(TrapId trap, ErrorCode code) {
  for (const TrapRow& row : kTrapTable) {
    // The first match wins, so a second row for the same trap and code would never be reached.
    if (row.trap == trap && row.rule.code == code) return row.rule;
  }
  // No row means the trap does not handle this code: handle then returns to the main menu, and
  // goesOnLater answers false.
  return std::nullopt;
}

}  // namespace klovix
