#include "commands/common/file_name_prompt.hpp"
#include "commands/common/warning_screen.hpp"
#include "commands/reports/report_commands.hpp"
#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {

void reportLog(Shell& shell) {
  shell.discardState();
  Console& console = shell.console();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kReportLog);
  if (!chosen) return;
  // A missing report is created by the trap's action, which then says so.
  shell.armTrap(TrapId::ReportLogFile, chosen->fileName);
  FileStore& files = console.files();
  files.openInput(1, chosen->fileName);
  files.close(1);
  warningScreen(console, kTakenReport, chosen->fileName);
}

}  // namespace klovix
