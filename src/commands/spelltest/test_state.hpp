#pragma once

#include <string>
#include <vector>

namespace klovix {

// Everything one test holds between its phases. Counters are single
// precision, as the report file stores them.
struct TestState {
  float n = 0;                         // words in the list
  std::vector<std::string> testWords;  // indexes 1 to n, in capitals; 0 unused
  std::vector<float> needed;           // correct answers each word still needs
  std::vector<float> wrongAnswers;     // wrong answers given to each word
  std::string studentName;             // upper-cased, as the report's name has it
  std::string wordListFile;
  float tries = 0;
  float correct = 0;
  float wrong = 0;
  float progress = 0;

  float remaining() const { return 2 * n - progress; }
};

// The report stays open for appending as this file number through the test;
// the word list is read as the other one.
inline constexpr int kReportFileNumber = 1;
inline constexpr int kWordListFileNumber = 2;

}  // namespace klovix
