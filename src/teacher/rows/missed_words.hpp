#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

class FileStore;

// How many of a student's last tests the missed words are taken from, unless
// the teacher says otherwise, and the most a teacher may ask for.
inline constexpr std::size_t kDefaultWordTests = 5;
inline constexpr std::size_t kMaxWordTests = 1000;
// The most distinct words kept from one student's window: a hostile log
// cannot make reading it cost more memory than this.
inline constexpr std::size_t kMaxTrackedWords = 100000;

// The value of --tests: a whole number from 1 to kMaxWordTests, or nothing.
std::optional<std::size_t> parseWordTests(std::string_view text);

// A word missed in a student's window of tests.
struct MissedWord {
  std::string word;         // upper-cased, a word a list may hold
  std::uint64_t wrong = 0;  // wrong answers in the window
  std::size_t tests = 0;    // tests of the window it was missed in
  // Not spelled right the first time since it was last missed.
  bool toPractise = false;
};

// The missed words of one student's last tests, from the word log.
struct StudentWords {
  std::string student;
  bool hasLog = false;
  std::size_t tests = 0;  // tests in the window: at most the window's size
  // Every word missed in the window, most wrong answers first.
  std::vector<MissedWord> missed;
  // Why reading stopped before the end (an entry cut short, say), or empty.
  std::string note;
};

// Reads the word log of `student` (the report's name without .RPT) with file
// number 1 and keeps the last `windowTests` tests. Never throws: a missing log
// is hasLog false, a failure on the way becomes the note.
StudentWords readStudentWords(FileStore& files, const std::string& student,
                              std::size_t windowTests);

// The words still to practise, most missed first.
std::vector<MissedWord> wordsToPractise(const StudentWords& words);

// A word the class missed: by how many students, with how many wrong answers.
struct HardWord {
  std::string word;
  std::size_t students = 0;
  std::uint64_t wrong = 0;
};

// Every word missed in the students' windows, hardest first: missed by the
// most students, then with the most wrong answers, then in byte order.
std::vector<HardWord> hardestWords(const std::vector<StudentWords>& students);

}  // namespace klovix
