/*
 * Makes a new word list: after the teacher check and the name prompt it creates the file, asks for
 * a word count, then takes words one at a time until that many are written. The list stays open as
 * file number 1 from its creation to the end, and each accepted word is written at once. A name
 * already taken ends the command with a warning.
 */
#include <string>

#include "classfiles/word_list_file.hpp"
#include "commands/common/existence_test.hpp"
#include "commands/common/file_name_prompt.hpp"
#include "commands/common/teacher_word.hpp"
#include "commands/common/warning_screen.hpp"
#include "commands/wordlists/word_list_commands.hpp"
#include "console/console.hpp"
#include "console/line_input.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

// Asks until the count is 0 or more.
float askCount(Console& console, const std::string& fileName) {
  for (;;) {
    console.clearScreen();
    console.setColour(1);
    console.placeCursor(12, 2);
    console.print("How many Words do you want in File ( ", Separator::None);
    console.setColour(2);
    console.print(fileName, Separator::None);
    console.setColour(1);
    console.print(" ) ? ", Separator::None);
    console.setColour(2);
    const float count = readNumber(console, QuestionMark::No);
    // Zero is let through because makeFile takes it as a wish for no list.
    if (count >= 0) return count;
    console.beep();
  }
}

std::string askWord(Console& console, float wordNumber) {
  console.clearScreen();
  console.setColour(1);
  console.placeCursor(10, 29);
  console.print("START                             STOP");
  console.placeCursor(11, 31);
  console.print("|                                |");
  console.print("  Please Enter Word ( ", Separator::None);
  console.setColour(2);
  console.print("#", Separator::None);
  console.printNumber(wordNumber);
  console.setColour(1);
  console.print(") ? ", Separator::None);
  console.setColour(2);
  // Returned unchecked; makeFile judges it with wordProblem before anything is written.
  return readText(console, QuestionMark::No);
}

void tooLongScreen(Console& console) {
  console.beep();
  console.clearScreen();
  console.placeCursor(12, 27);
  console.print("Must use 1 to 34 letters ONLY");
  console.endLine();
  console.columnStep(32);
  console.print("Hit Key to Continue");
  // Without this wait the next question would clear the message at once.
  console.waitKey();
}

}  // namespace

void makeFile(Shell& shell) {
  shell.discardState();
  if (!teacherLetsIn(shell)) return;
  Console& console = shell.console();
  const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kMakeFile);
  if (!chosen) return;
  FileStore& files = console.files();
  // The create is exclusive: a name taken since the test (by another maker,
  // or by any entry, a symbolic link included) is taken too.
  if (nameIsTaken(shell, TrapId::MakeFileFile, chosen->fileName) ||
      !files.openNew(1, chosen->fileName)) {
    warningScreen(console, kTakenWordList, chosen->fileName);
    return;
  }
  const float count = askCount(console, chosen->fileName);
  // The file already exists by now, so it is closed and removed rather than left behind empty.
  if (count == 0) {
    files.close(1);
    files.deleteFile(chosen->fileName);
    return;
  }
  float wordNumber = 1;
  while (wordNumber <= count) {
    const std::string answer = askWord(console, wordNumber);
    switch (wordProblem(answer)) {
      case WordProblem::None:
        writeWord(files, 1, answer);
        // Only a written word moves the number on; a refused answer brings the same question back,
        // so a count of 3 ends after three good words however many were refused.
        wordNumber += 1;
        break;
      case WordProblem::TooLong: tooLongScreen(console); break;
      case WordProblem::Empty:
      // Both cases get just a beep, with no screen to explain them.
      case WordProblem::HoldsQuote: console.beep(); break;
    }
  }
  files.close(1);
}

}  // namespace klovix
