#include "commands/common/file_name_prompt.hpp"
#include "commands/reports/report_commands.hpp"
#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {

void deleteReport(Shell& shell) {
  shell.discardState();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kDeleteReport);
  if (!chosen) return;
  shell.armTrap(TrapId::DeleteReportFile);
  shell.console().files().deleteFile(chosen->fileName);
}

}  // namespace klovix
