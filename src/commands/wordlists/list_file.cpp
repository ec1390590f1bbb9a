/*
 * Shows a word list on the screen or prints it, as numbered entries. Both commands drop the
 * shell's state, ask for the file, arm their own trap and then read words from file number 1 until
 * its end. The screen version pauses between pages and at the end, while the printer version sends
 * everything as one job.
 */
#include <string>

#include "classfiles/word_list_file.hpp"
#include "commands/common/file_name_prompt.hpp"
#include "commands/wordlists/word_list_commands.hpp"
#include "console/console.hpp"
#include "console/number_form.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

constexpr int kPageEntries = 50;
constexpr int kLastPageBreak = 751;  // from here on the list runs on without pauses

bool startsNewPage(float entry) {
  // Pages start at entries 51, 101 and so on up to 751. Entry 1 has to be left out by hand, since
  // (1 - 1) % 50 is also 0 and the header is already up.
  const int n = static_cast<int>(entry);
  return n > 1 && n <= kLastPageBreak && (n - 1) % kPageEntries == 0;
}

void listHeader(Console& console, const std::string& baseName) {
  console.clearScreen();
  console.endLine();
  console.columnStep(27);
  console.setColour(9);
  console.print("FILE -- ", Separator::None);
  console.setColour(2);
  console.print(baseName);
  console.endLine();
  console.setColour(4);
  console.print(std::string(80, '-'));
}

// Two empty prints, then a line at `column`, then a key.
void pageMessage(Console& console, int column, std::string_view text) {
  console.setColour(15);
  console.endLine();
  console.endLine();
  console.columnStep(column);
  console.print(text);
  console.waitKey();
}

// The entry's number, one more blank in front for 1 to 9 so they line up.
std::string entryNumber(float entry) { return (entry < 10 ? " " : "") + screenForm(entry); }

}  // namespace

void listFile(Shell& shell) {
  shell.discardState();
  Console& console = shell.console();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kListFile);
  if (!chosen) return;
  // Armed before the file is opened, so that the trap is in place for a failing open as well as a
  // failing read.
  shell.armTrap(TrapId::ListFileFile);
  FileStore& files = console.files();
  files.openInput(1, chosen->fileName);
  listHeader(console, chosen->baseName);
  float entry = 0;
  while (!files.atEnd(1)) {
    const std::string word = readWord(files, 1);
    entry += 1;
    // Tested once the next word has been read, so the pause comes only when there is more to show.
    // A list of exactly 50 words goes straight to the end message.
    if (startsNewPage(entry)) {
      pageMessage(console, 25, "Hit Key for Next Page !");
      listHeader(console, chosen->baseName);
    }
    console.setColour(15);
    console.print(entryNumber(entry), Separator::None);
    console.setColour(1);
    console.print(") ", Separator::None);
    console.print(word, Separator::Zone);
  }
  // Closed before the final wait, so the file is not held open until a key is hit.
  files.close(1);
  pageMessage(console, 18, "End of FILE, Hit Key to Continue !");
}

void printFile(Shell& shell) {
  shell.discardState();
  Console& console = shell.console();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kPrintFile);
  if (!chosen) return;
  shell.armTrap(TrapId::PrintFileFile);
  FileStore& files = console.files();
  // Opened before the screen is cleared and the job begun, so a file that cannot be opened starts
  // no print job.
  files.openInput(1, chosen->fileName);
  console.clearScreen();
  Printer& printer = console.printer();
  printer.begin(chosen->baseName);
  printer.endLine();
  printer.columnStep(30);
  printer.print("FILE -- ", Separator::None);
  printer.print(chosen->baseName);
  printer.endLine();
  printer.print(std::string(79, '-'));
  // A float holds whole numbers exactly up to 16,777,216, so counting by ones loses nothing in a
  // list of fewer words.
  float entry = 0;
  while (!files.atEnd(1)) {
    const std::string word = readWord(files, 1);
    entry += 1;
    printer.print(entryNumber(entry), Separator::None);
    printer.print(") ", Separator::None);
    printer.print(word, Separator::Zone);
  }
  printer.endLine();
  printer.endLine();
  files.close(1);
  // Ends the job started by begin, once the last word is out and the file is closed.
  printer.finish();
}

}  // namespace klovix
