/*
 * Checks the log of missed words, ANN.WRD, which a finished spelling test extends by one entry per
 * word while the switch file exists. One table of words drives the tests: tableDrill turns it into
 * the keys to type and tableEntries into the bytes expected in the log. The other tests cover what
 * must leave the log alone: no switch file, a test broken off, and a log that is a symbolic link.
 * The report is checked as well, since logging must not change it.
 */
#include "classfiles/word_log.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "commands/spelltest/spelltest_fixture.hpp"

namespace klovix {
namespace {

using testing::DrillScript;
using testing::SpellTest;
using testing::Turn;

// How many wrong answers each word gets in its first turns: the words of the
// table, right at once, wrong once and wrong twice.
struct WordCase {
  const char* word;
  int wrongAnswers;
};
// Three words need two right answers each, which with 0 + 1 + 2 wrong ones makes 9 tries. kRecord
// and the count of 3 in the first test depend on these numbers and must change with them.
constexpr WordCase kWords[] = {{"CAT", 0}, {"HOUSE", 1}, {"ELEPHANT", 2}};

std::vector<std::string> tableWords() {
  std::vector<std::string> words;
  for (const WordCase& c : kWords) words.emplace_back(c.word);
  return words;
}

DrillScript tableDrill() {
  std::map<std::size_t, int> left;
  // Turn::asked counts words from 1, hence the i + 1.
  for (std::size_t i = 0; i < std::size(kWords); ++i) left[i + 1] = kWords[i].wrongAnswers;
  // The policy owns its copy of the counts and is mutable, so they run down from turn to turn:
  // ELEPHANT is answered X in its first two turns and right in the next two.
  return testing::scriptDrill(testing::kSeed, tableWords(),
                              [left](const Turn& turn) mutable -> std::optional<std::string> {
                                if (left[turn.asked] == 0) return std::nullopt;
                                --left[turn.asked];
                                return "X";
                              });
}

// The entries the table's drill appends, in the order of the list.
std::string tableEntries() {
  std::string entries;
  for (const WordCase& c : kWords) {
    // Date and time are those of the fixture's clock, 10:07:09, which also yields the drill's seed
    // 709.
    entries += "\"03-14-1994\",\"10:07:09\",\"WEEK1.FIL\",\"" + std::string(c.word) + "\"," +
               std::to_string(c.wrongAnswers) + "\r\n";
  }
  return entries;
}

// Keyed by name, so one comparison finds added, missing and changed files whatever order the
// directory is walked in.
std::map<std::string, std::string> directoryBytes(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename()] = {std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
  }
  return files;
}

class WordLog : public SpellTest {
 protected:
  WordLog() { writeList("WEEK1", tableWords()); }
  // The constructor does not call this, so the log is off unless a test turns it on.
  void keepWords() { writeFile(std::string(kWordLogSwitchName), "\"MISSED WORDS ARE KEPT\"\r\n"); }
  // 6 right answers in 9 tries is 66.7, written as 66.
  static constexpr const char* kRecord = "\"03-14-1994\",\"D-\",66,3,6,9,3,\"WEEK1.FIL\"\r\n";
};

TEST_F(WordLog, FinishedTestAppendsOneEntryPerWordInListOrder) {
  keepWords();
  const DrillScript script = tableDrill();
  ASSERT_EQ(script.wrong, 3);
  display.type(startKeys() + script.keys + "k");
  runTest();
  EXPECT_EQ(readFile("ANN.WRD"), tableEntries());
  EXPECT_EQ(readFile("ANN.RPT"), kRecord);
}

TEST_F(WordLog, NextTestGoesAfterTheEntriesBefore) {
  keepWords();
  const std::string before = "\"03-13-1994\",\"09:00:00\",\"OLD.FIL\",\"DOG\",1\r\n";
  // The new entries must take the place of the end mark; left in the middle, it would cut them off
  // from a reader that stops there.
  writeFile("ANN.WRD", before + "\x1A");
  display.type(startKeys() + tableDrill().keys + "k");
  runTest();
  EXPECT_EQ(readFile("ANN.WRD"), before + tableEntries());
}

TEST_F(WordLog, OffLeavesEveryOtherFileAsItWas) {
  writeFile("ANN.WRD", "");  // a log of earlier days is not grown while off
  // Taken after the last file is set up and before the run, so the report is the one difference to
  // allow for.
  std::map<std::string, std::string> expected = directoryBytes(dir_);
  display.type(startKeys() + tableDrill().keys + "k");
  runTest();
  expected["ANN.RPT"] = kRecord;
  EXPECT_EQ(directoryBytes(dir_), expected);
}

TEST_F(WordLog, BrokenOffTestAddsNothing) {
  keepWords();
  // The keys run out in the middle of the drill, and at the list prompt.
  const DrillScript script = tableDrill();
  for (const std::string& keys :
       {startKeys() + script.keys.substr(0, script.keys.size() / 2), std::string(" 6ANN\r\r")}) {
    display.type(keys);
    runTest();
    EXPECT_FALSE(exists("ANN.WRD")) << keys;
    EXPECT_EQ(readFile("ANN.RPT"), "");
  }
}

TEST_F(WordLog, LogBehindALinkIsNotWrittenAndTheTestEndsAsUsual) {
  keepWords();
  const std::filesystem::path outside = dir_ / "outside";
  std::filesystem::create_directory(outside);
  std::ofstream(outside / "target", std::ios::binary) << "";
  std::filesystem::create_symlink(outside / "target", dir_ / "ANN.WRD");
  // No key follows the drill, so the closing screen is still up for the last check.
  display.type(startKeys() + tableDrill().keys);
  runTest();
  EXPECT_EQ(readFile("outside/target"), "");
  EXPECT_EQ(readFile("ANN.RPT"), kRecord);
  EXPECT_EQ(at(23, 28, 22), "Hit  Key  to  Continue");
}

}  // namespace
}  // namespace klovix
