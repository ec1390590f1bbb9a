/*
 * Finds the words a student missed in the last tests of the word log, and adds them up over a
 * class. readStudentWords goes through the log twice with forEachEntry, first to count the tests
 * and then to tally the entries of the window, so the entries themselves are not held in memory.
 * hardestWords then merges the results of several students. Both collect in a map keyed by word,
 * which gives a word a single total, and sort afterwards.
 */
#include "teacher/rows/missed_words.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "classfiles/word_list_file.hpp"
#include "classfiles/word_log.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"

namespace klovix {
namespace {

constexpr int kLogNumber = 1;
// A hand-edited count larger than this is taken as this.
constexpr float kMostWrong = 1000000;

// Reads the log's entries in order, telling each whether it starts a test.
// Returns the note: empty when the log read to its end.
std::string forEachEntry(FileStore& files,
                         const std::function<bool(const WordEntry&, bool newTest)>& take) {
  std::size_t read = 0;
  try {
    WordEntry previous;
    while (!files.atEnd(kLogNumber)) {
      WordEntry entry = readWordEntry(files, kLogNumber);
      // The log's entries are grouped by comparing neighbours: a test is a run of entries with the
      // same date, time and list, and a change in any of the three starts the next one.
      const bool newTest = read == 0 || entry.date != previous.date ||
                           entry.time != previous.time || entry.list != previous.list;
      ++read;
      // A stop asked for by `take` is no failure, so the note stays empty.
      if (!take(entry, newTest)) break;
      previous = std::move(entry);
    }
  } catch (const Failure& failure) {
    return "entry " + std::to_string(read + 1) + " cannot be read (" +
           std::string(errorName(failure.code)) + ")";
  }
  return "";
}

std::uint64_t wrongCount(float value) {
  // NaN, negative and fractional counts below one are no miss.
  if (!(value >= 1)) return 0;
  // The limit is applied before the cast, because converting a float too large for the integer
  // type is undefined. Fractions are cut off: 2.7 counts as 2.
  return static_cast<std::uint64_t>(std::min(value, kMostWrong));
}

// A word occurs once in a student's list, so the last comparison settles every tie and the order
// does not hang on std::sort, which is not stable.
bool mostMissedFirst(const MissedWord& a, const MissedWord& b) {
  if (a.wrong != b.wrong) return a.wrong > b.wrong;
  if (a.tests != b.tests) return a.tests > b.tests;
  return a.word < b.word;
}

}  // namespace

std::optional<std::size_t> parseWordTests(std::string_view text) {
  // Four characters are enough for kMaxWordTests and keep the sum below from overflowing. Leading
  // zeros count towards them: "0005" gives 5, "00005" gives nothing.
  if (text.empty() || text.size() > 4) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  if (value < 1 || value > kMaxWordTests) return std::nullopt;
  return value;
}

StudentWords readStudentWords(FileStore& files, const std::string& student,
                              std::size_t windowTests) {
  StudentWords result;
  result.student = student;
  const std::string logName = wordLogFileName(student);
  try {
    files.openInput(kLogNumber, logName);
  } catch (const Failure& failure) {
    // A student without a log is an ordinary case: hasLog stays false and there is no note.
    if (failure.code != ErrorCode::FileNotFound) {
      result.hasLog = true;
      result.note = "cannot be read (" + std::string(errorName(failure.code)) + ")";
    }
    return result;
  }
  result.hasLog = true;
  // The first pass counts the tests, the second takes the last ones; a test
  // appended between the passes is left for the next time.
  std::size_t total = 0;
  result.note = forEachEntry(files, [&](const WordEntry&, bool newTest) {
    if (newTest) ++total;
    return true;
  });
  files.close(kLogNumber);
  // With 12 tests and a window of 5, `first` is 7 and tests 8 to 12 are tallied; with 3 tests it
  // is 0 and all of them are.
  const std::size_t first = total > windowTests ? total - windowTests : 0;
  result.tests = total - first;

  struct Tally {
    MissedWord missed;
    std::size_t lastTest = 0;  // the test it was last missed in
  };
  std::map<std::string, Tally> words;
  std::size_t test = 0;  // 1-based number of the entry's test
  bool overflow = false;
  try {
    files.openInput(kLogNumber, logName);
  } catch (const Failure& failure) {
    result.note = "cannot be read (" + std::string(errorName(failure.code)) + ")";
    result.tests = 0;
    return result;
  }
  // Numbers the tests by the same rule as the first pass, on which `first` and `total` depend. The
  // note returned here is dropped; the first pass's stands.
  forEachEntry(files, [&](const WordEntry& entry, bool newTest) {
    if (newTest) ++test;
    if (test > total) return false;
    if (test <= first) return true;
    // Capitals bring the different spellings of case together in one tally.
    const std::string word = wordInCapitals(entry.word);
    if (wordProblem(word) != WordProblem::None) return true;
    const std::uint64_t wrong = wrongCount(entry.wrong);
    auto it = words.find(word);
    if (wrong == 0) {
      // A right answer clears the mark but keeps the counts. A word missed twice in test 8, right
      // in test 10 and missed once in test 11 ends with 3 wrong answers in 2 tests, and is to be
      // practised.
      if (it != words.end()) it->second.missed.toPractise = false;
      return true;
    }
    if (it == words.end()) {
      // At the limit only new words are turned away; those already in the map go on counting.
      if (words.size() >= kMaxTrackedWords) {
        overflow = true;
        return true;
      }
      it = words.emplace(word, Tally{MissedWord{word, 0, 0, false}, 0}).first;
    }
    Tally& tally = it->second;
    // A list may hold a word twice: that is still one test it was missed in.
    if (tally.lastTest != test) tally.missed.tests += 1;
    tally.lastTest = test;
    tally.missed.wrong += wrong;
    tally.missed.toPractise = true;
    return true;
  });
  files.close(kLogNumber);
  // A note about a failed read takes precedence over this one.
  if (overflow && result.note.empty()) {
    result.note = "holds more than " + std::to_string(kMaxTrackedWords) +
                  " different missed words; the rest are left out";
  }
  for (auto& [word, tally] : words) result.missed.push_back(std::move(tally.missed));
  std::sort(result.missed.begin(), result.missed.end(), mostMissedFirst);
  return result;
}

std::vector<MissedWord> wordsToPractise(const StudentWords& words) {
  std::vector<MissedWord> result;
  for (const MissedWord& w : words.missed) {
    if (w.toPractise) result.push_back(w);
  }
  return result;
}

std::vector<HardWord> hardestWords(const std::vector<StudentWords>& students) {
  std::map<std::string, HardWord> words;
  for (const StudentWords& s : students) {
    for (const MissedWord& w : s.missed) {
      HardWord& hard = words.try_emplace(w.word, HardWord{w.word, 0, 0}).first->second;
      // Each student's list holds a word at most once, so adding 1 per entry counts students, not
      // answers.
      hard.students += 1;
      hard.wrong += w.wrong;
    }
  }
  std::vector<HardWord> result;
  result.reserve(words.size());
  for (auto& [word, hard] : words) result.push_back(std::move(hard));
  std::sort(result.begin(), result.end(), [](const HardWord& a, const HardWord& b) {
    if (a.students != b.students) return a.students > b.students;
    if (a.wrong != b.wrong) return a.wrong > b.wrong;
    return a.word < b.word;
  });
  return result;
}

}  // namespace klovix
