#include "classfiles/report_file.hpp"
#include "classfiles/word_log.hpp"
#include "commands/common/existence_test.hpp"
#include "commands/common/file_name_prompt.hpp"
#include "commands/common/warning_screen.hpp"
#include "commands/reports/report_commands.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

void createdMessage(Console& console, std::string_view fileName) {
  console.clearScreen();
  console.placeCursor(12, 26);
  console.print("Report ", Separator::None);
  console.print(fileName, Separator::None);
  console.print(" Is Created");
  console.endLine();
  console.columnStep(33);
  console.print("Hit Key for Menu");
  console.beep();
  console.waitKey();
}

}  // namespace

void reportLog(Shell& shell) {
  shell.discardState();
  Console& console = shell.console();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kReportLog);
  if (!chosen) return;
  // A name that no file opens may still be taken (a dangling symbolic link,
  // or a report made meanwhile): only a report really created is announced.
  if (nameIsTaken(shell, TrapId::ReportLogFile, chosen->fileName) ||
      !createReport(console.files(), chosen->fileName)) {
    warningScreen(console, kTakenReport, chosen->fileName);
    return;
  }
  // A word log left behind by a report removed outside the program must not
  // become the new student's. Enrolment is done either way.
  try {
    removeWordLog(console.files(), wordLogFileName(chosen->baseName));
  } catch (const Failure&) {
    // A log that may not be deleted stays; Delete Report tries again.
  }
  createdMessage(console, chosen->fileName);
}

}  // namespace klovix
