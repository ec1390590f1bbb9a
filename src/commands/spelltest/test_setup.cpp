#include "classfiles/class_settings.hpp"
#include "classfiles/report_file.hpp"
#include "classfiles/word_list_file.hpp"
#include "commands/common/file_name_prompt.hpp"
#include "commands/spelltest/test_phases.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/line_input.hpp"
#include "console/text_ops.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

// Whether the Test offers the enrolled students. Settings that cannot be
// read leave the typed question, which every class can answer.
bool rosterOn(FileStore& files) {
  try {
    return readClassSettings(files).roster;
  } catch (const Failure&) {
    return false;
  }
}

std::string askStudentName(Console& console) {
  console.clearScreen();
  console.setColour(1);
  console.placeCursor(12, 1);
  console.print("Please Enter Your ( ", Separator::None);
  console.setColour(2);
  console.print("NAME", Separator::None);
  console.setColour(1);
  console.print(" ) ? ", Separator::None);
  console.setColour(2);
  return nameWithoutBlanks(readText(console, QuestionMark::No));
}

// The student's name, upper-cased: chosen from the enrolled students where
// the class has a roster and students in it, typed otherwise.
std::string studentName(Console& console) {
  if (rosterOn(console.files())) {
    const std::vector<std::string> names = enrolledNames(console.files());
    if (!names.empty()) return chooseStudentName(console, names);
  }
  return upperCase(askStudentName(console));
}

// Opens the student's report for appending; a student without one meets the
// new-student screen through the report trap.
void openReport(Shell& shell, const std::string& studentName) {
  FileStore& files = shell.console().files();
  const std::string fileName = reportFileName(studentName);
  shell.armTrap(TrapId::TestReport);
  files.openInput(kReportFileNumber, fileName);
  files.close(kReportFileNumber);
  files.openAppend(kReportFileNumber, fileName);
}

// Counts the list's fields, then reads them into the state.
void loadWords(FileStore& files, const std::string& fileName, TestState& state) {
  files.openInput(kWordListFileNumber, fileName);
  float n = 0;
  while (!files.atEnd(kWordListFileNumber)) {
    readWord(files, kWordListFileNumber);
    n += 1;
  }
  files.close(kWordListFileNumber);

  state.n = n;
  const auto size = static_cast<std::size_t>(n) + 1;
  state.testWords.assign(size, std::string());
  state.needed.assign(size, 2.0f);
  state.needed[0] = 0;
  state.wrongAnswers.assign(size, 0.0f);
  files.openInput(kWordListFileNumber, fileName);
  std::size_t index = 0;
  while (!files.atEnd(kWordListFileNumber)) {
    const std::string word = readWord(files, kWordListFileNumber);
    // The list could have grown between the passes; the first count holds.
    if (++index < size) state.testWords[index] = wordInCapitals(word);
  }
  files.close(kWordListFileNumber);
}

// The base name of this week's list, when the class has one that is there
// to take; empty otherwise.
std::string offeredList(FileStore& files) {
  std::string list;
  try {
    list = readClassSettings(files).assignedList;
  } catch (const Failure&) {
    return {};
  }
  constexpr std::string_view kExtension = ".FIL";
  if (list.size() <= kExtension.size() || !list.ends_with(kExtension)) return {};
  try {
    files.openInput(kWordListFileNumber, list);
  } catch (const Failure&) {
    return {};
  }
  files.close(kWordListFileNumber);
  return list.substr(0, list.size() - kExtension.size());
}

}  // namespace

std::optional<TestState> setUpTest(Shell& shell) {
  Console& console = shell.console();
  const std::string name = studentName(console);
  if (name.empty()) return std::nullopt;
  if (name.size() > kMaxReportBaseLength) mustUse8Letters(shell);
  openReport(shell, name);

  const std::string offered = offeredList(console.files());
  for (;;) {
    const std::optional<ChosenFile> chosen = fileNamePrompt(shell, prompts::kTestWordList, offered);
    if (!chosen) {
      console.files().close(kReportFileNumber);
      return std::nullopt;
    }
    TestState state;
    state.studentName = name;
    state.wordListFile = chosen->fileName;
    shell.armTrap(TrapId::TestFile);
    try {
      loadWords(console.files(), chosen->fileName, state);
    } catch (const Failure& failure) {
      if (!shell.goesOnLater(failure)) throw;
      continue;  // back to the word-list choice, the report still open
    }
    if (state.n == 0) {
      // A list without words has nothing to drill: leave the report untouched.
      console.files().close(kReportFileNumber);
      return std::nullopt;
    }
    return state;
  }
}

void startScreen(Shell& shell) {
  Console& console = shell.console();
  console.clearScreen();
  console.setScreenMode(ScreenMode::Graphics);
  console.setWidth(40);
  console.placeCursor(12, 12);
  console.print("Hit Key to Start");
  console.waitKey();
}

}  // namespace klovix
