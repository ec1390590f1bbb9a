/*
 * Turns the counters of a completed drill into a score and a grade, shows them, and then records
 * the test. showResults leaves the state unchanged and has to run first, because finishTest needs
 * its TestResult for the tune and the report record. finishTest appends to the report that
 * setUpTest left open, and logTestWords then adds the details of each word.
 */
#include <cmath>
#include <string>
#include <vector>

#include "classfiles/grade_table.hpp"
#include "classfiles/report_file.hpp"
#include "classfiles/word_log.hpp"
#include "commands/spelltest/closing_tune.hpp"
#include "commands/spelltest/test_phases.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

void resultLine(Console& console, int row, std::string_view label, float value) {
  console.placeCursor(row, 32);
  console.print(label, Separator::None);
  console.printNumber(value, Separator::End);
}

// When the class keeps missed words: one entry per word of the test, written
// after the report's record. The record is what counts; a log that cannot be
// written (a full disk, a lock held too long) costs the student nothing more
// than the entries.
void logTestWords(Console& console, const TestState& state, const std::string& date) {
  FileStore& files = console.files();
  try {
    if (!keepsMissedWords(files)) return;
    std::vector<WordEntry> entries;
    entries.reserve(state.testWords.size());
    // Read once, so the entries of one test share the same time.
    const std::string time = console.timeText();
    // Index 0 of the word vectors is unused, so the entries start at 1.
    for (std::size_t i = 1; i < state.testWords.size(); ++i) {
      entries.push_back(
          {date, time, state.wordListFile, state.testWords[i], state.wrongAnswers[i]});
    }
    // The word list was closed after loading, so its file number is free again, while the report
    // still has the other one.
    appendWordEntries(files, kWordListFileNumber, wordLogFileName(state.studentName), entries);
  } catch (const Failure&) {
    // Nothing of the log is left half written; see above.
  }
}

}  // namespace

TestResult showResults(Shell& shell, const TestState& state) {
  Console& console = shell.console();
  console.clearScreen();
  // The drill ends in graphics mode, and the start screen set 40 columns; the layout below needs
  // text mode and 80.
  console.setScreenMode(ScreenMode::Text);
  console.setWidth(80);
  console.setColour(9);

  const float doubled = 2 * state.n;
  TestResult result;
  // The base is two right answers a word, not state.correct, which can be higher because a wrong
  // answer sets a word back to two. With 10 words and 3 wrong answers this is 2000 / 23, rounded
  // down to 86. setUpTest turns away empty lists, so the divisor is above zero.
  result.score = std::floor(doubled * 100 / (doubled + state.wrong));

  console.placeCursor(8, 32);
  console.print("Words   = (", Separator::None);
  console.printNumber(state.n);
  console.print("* 2 ) =", Separator::None);
  console.printNumber(doubled, Separator::End);
  resultLine(console, 10, "Tries   =", state.tries);
  resultLine(console, 12, "Correct =", state.correct);
  resultLine(console, 14, "Wrong   =", state.wrong);
  console.placeCursor(16, 32);
  console.print("Score   =", Separator::None);
  console.printNumber(result.score);
  console.print("%");

  console.setColour(26, 0);
  console.endLine();
  result.grade = std::string(gradeFor(result.score));
  console.columnStep(32);
  console.print("Grade   = ", Separator::None);
  console.print(result.grade);
  return result;
}

void finishTest(Shell& shell, const TestState& state, const TestResult& result) {
  Console& console = shell.console();
  // One wrong answer in 25 words gives 98 and the tune; one in 20 words gives 97 and no tune.
  if (result.score >= 98) {
    for (std::string_view music : kClosingTune) console.playMusic(music);
  }
  ReportRecord record;
  record.date = console.dateText();
  record.grade = result.grade;
  record.score = result.score;
  record.words = state.n;
  record.correct = state.correct;
  record.tries = state.tries;
  record.wrong = state.wrong;
  record.wordListFile = state.wordListFile;
  appendRecord(console.files(), kReportFileNumber, record);
  // Takes the date from the record, so report and log agree even when midnight passes in between.
  logTestWords(console, state, record.date);

  console.setColour(9);
  console.placeCursor(23, 28);
  console.print("Hit  Key  to  Continue");
  console.waitKey();
}

}  // namespace klovix
