#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/spelltest/test_state.hpp"

namespace klovix {

class Console;
class FileStore;
class Shell;

// The student's name, the report check and the word-list choice; the report
// is left open for appending. Nothing when the student leaves on the way.
std::optional<TestState> setUpTest(Shell& shell);

// The base names of the class's reports, in the listing's order.
std::vector<std::string> enrolledNames(FileStore& files);

// The name question of a class with a roster: the enrolled students in pages,
// chosen by number, first letters or the arrow keys. Returns the chosen name,
// or empty when the student leaves with Esc or Enter alone.
std::string chooseStudentName(Console& console, const std::vector<std::string>& names);

// The start screen on the graphics screen, then a key.
void startScreen(Shell& shell);

// Turns until every word is spelled right twice in a row.
void runDrill(Shell& shell, TestState& state);

// The figures and "VERY GOOD" after a correct answer.
void rewardAnimation(Shell& shell);

// The results screen; returns the score and sets the grade.
struct TestResult {
  float score = 0;
  std::string grade;
};
TestResult showResults(Shell& shell, const TestState& state);

// The closing tune for an A+, the report record, and the final key.
void finishTest(Shell& shell, const TestState& state, const TestResult& result);

// Columns of the word and of its answer line for a word of `length`
// characters, halves rounded to the even neighbour.
int wordColumn(std::size_t length);
int answerColumn(std::size_t length);

}  // namespace klovix
