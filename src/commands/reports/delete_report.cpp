#include "classfiles/word_log.hpp"
#include "commands/common/file_name_prompt.hpp"
#include "commands/common/teacher_word.hpp"
#include "commands/reports/report_commands.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "shell/shell.hpp"

namespace klovix {

void deleteReport(Shell& shell) {
  shell.discardState();
  if (!teacherLetsIn(shell)) return;
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kDeleteReport);
  if (!chosen) return;
  shell.armTrap(TrapId::DeleteReportFile);
  FileStore& files = shell.console().files();
  // The student's word log goes with the report; a log whose report is gone
  // already goes too, before the bad-name screen for the missing report.
  const std::string logName = wordLogFileName(chosen->baseName);
  try {
    files.deleteFile(chosen->fileName);
  } catch (const Failure& failure) {
    if (failure.code == ErrorCode::FileNotFound) removeWordLog(files, logName);
    throw;
  }
  removeWordLog(files, logName);
}

}  // namespace klovix
