/*
 * Asks for a report's name and tries to open that file for input, only to learn whether it exists.
 * When it opens, the user is warned that it cannot be overwritten and the command returns.
 */
#include "console/console.hpp"
#include "reports/report_commands.hpp"
#include "shell/shell.hpp"
#include "wordlists/file_name_prompt.hpp"

namespace klovix {
namespace {

// The file name has its own colour, so the sentence is printed in three pieces, joined by
// Separator::None.
void warningScreen(Console& console, const std::string& fileName) {
  console.beep();
  console.clearScreen();
  console.placeCursor(8, 32);
  console.setColour(31);
  console.print("W  A  R  N  I  N  G");
  console.placeCursor(12, 26);
  console.setColour(2);
  console.print("Report ", Separator::None);
  console.setColour(1);
  console.print(fileName, Separator::None);
  console.setColour(2);
  console.print(" already exists");
  console.placeCursor(14, 26);
  console.print("You can't overwrite this report");
  console.placeCursor(16, 26);
  console.print("You must delete the report first");
  console.placeCursor(18, 26);
  console.print("Please choose No.# 9 from menu");
  console.placeCursor(23, 32);
  console.setColour(1);
  console.print("HIT KEY TO CONTINUE");
  console.waitKey();
}

}  // namespace

void reportLog(Shell& shell) {
  shell.discardState();
  Console& console = shell.console();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kReportLog);
  if (!chosen) return;
  // A missing report is created by the trap's action, which then says so.
  shell.armTrap(TrapId::ReportLogFile, chosen->fileName);
  // Nothing is read: opening is the whole test. A Failure here leaves the command at once, past
  // the close and the warning, and is looked up under the trap armed just above.
  FileStore& files = console.files();
  files.openInput(1, chosen->fileName);
  files.close(1);
  warningScreen(console, chosen->fileName);
}

}  // namespace klovix
