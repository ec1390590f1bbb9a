#include <array>
#include <cmath>

#include "classfiles/report_file.hpp"
#include "commands/spelltest/closing_tune.hpp"
#include "commands/spelltest/test_phases.hpp"
#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

struct GradeBand {
  float above;  // the score must be greater than this ...
  float below;  // ... and less than this
  std::string_view grade;
};

// After "A+" for 98 or more, tested in order; with a whole-number score
// exactly one band matches, and below them all is "F ".
constexpr std::array<GradeBand, 11> kGradeTable = {{
    {94, 98, "A "},
    {91, 95, "A-"},
    {88, 92, "B+"},
    {85, 89, "B "},
    {82, 86, "B-"},
    {79, 83, "C+"},
    {76, 80, "C "},
    {73, 77, "C-"},
    {70, 74, "D+"},
    {67, 71, "D "},
    {64, 68, "D-"},
}};

void resultLine(Console& console, int row, std::string_view label, float value) {
  console.placeCursor(row, 32);
  console.print(label, Separator::None);
  console.printNumber(value, Separator::End);
}

}  // namespace

std::string_view gradeFor(float score) {
  if (score >= 98) return "A+";
  for (const GradeBand& band : kGradeTable) {
    if (score > band.above && score < band.below) return band.grade;
  }
  return "F ";
}

TestResult showResults(Shell& shell, const TestState& state) {
  Console& console = shell.console();
  console.clearScreen();
  console.setScreenMode(ScreenMode::Text);
  console.setWidth(80);
  console.setColour(9);

  const float doubled = 2 * state.n;
  TestResult result;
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

  console.setColour(9);
  console.placeCursor(23, 28);
  console.print("Hit  Key  to  Continue");
  console.waitKey();
}

}  // namespace klovix
