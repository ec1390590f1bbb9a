/*
 * Deletes one word list, but only once teacherLetsIn has passed and a file has been chosen;
 * otherwise it returns with no file deleted.
 */
#include "commands/common/file_name_prompt.hpp"
#include "commands/common/teacher_word.hpp"
#include "commands/wordlists/word_list_commands.hpp"
#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {

void deleteFile(Shell& shell) {
  shell.discardState();
  if (!teacherLetsIn(shell)) return;
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kDeleteFile);
  if (!chosen) return;
  // Must come before the delete, whose failure it covers.
  shell.armTrap(TrapId::DeleteFileFile);
  shell.console().files().deleteFile(chosen->fileName);
}

}  // namespace klovix
