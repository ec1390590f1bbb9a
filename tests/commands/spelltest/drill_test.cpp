/*
 * Drives the spelling drill with typed keys on a headless display and checks both the screens it
 * shows and the record it leaves in ANN.RPT; the column rule alone is tested by direct calls. A
 * drill test first writes its word list, then queues the start keys and the answers, and only then
 * calls runTest. The run stops where the keys stop and its last frame stays readable, so the end
 * of the key string decides which screen is examined. PauseProbe is put in front of the display
 * when a test needs something from the middle of a run.
 */
#include <gtest/gtest.h>

#include "commands/spelltest/pause_probe.hpp"
#include "commands/spelltest/spelltest_fixture.hpp"
#include "commands/spelltest/test_phases.hpp"
#include "support/golden_screen.hpp"

namespace klovix {
namespace {

using testing::DrillScript;
using testing::PauseProbe;
using testing::SpellTest;
using testing::Turn;

using testing::kDate;

class Drill : public SpellTest {};

// The answer column is two to the left of the word's, but at least 1: length 34 gives 3 and 1,
// while length 35 gives 2, where two less would be 0, so the answer stays at 1.
TEST(ColumnRule, PutsTheAnswerUnderTheWord) {
  struct Case {
    std::size_t length;
    int word;
    int answer;
  } const cases[] = {{1, 20, 18},
                     {2, 19, 17},
                     {3, 18, 16},
                     {4, 18, 16},
                     {5, 18, 16},
                     {6, 17, 15},
                     {7, 16, 14},
                     {10, 15, 13},
                     {20, 10, 8},
                     {33, 4, 2},
                     {34, 3, 1},
                     // Longer words come only from a list made by hand: column 1 at least.
                     {35, 2, 1},
                     {38, 1, 1},
                     {39, 1, 1},
                     {60, 1, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(wordColumn(c.length), c.word) << c.length;
    EXPECT_EQ(answerColumn(c.length), c.answer) << c.length;
  }
}

// After the date the record holds grade, score, words, right answers, tries, wrong answers and the
// list's file. A word is finished after two right answers, hence 1,2,2,0. The final k leaves the
// results for the main menu.
TEST_F(Drill, OneWordRightTwiceEndsTheDrill) {
  writeList("WEEK1", {"CAT"});
  display.type(startKeys() + "CAT\rCAT\rk");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), kDate + "\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
}

// The five tries hold three right answers and two wrong ones, yet the score is 50 and not 60: it
// is based on the two answers the word needs, 200 / (2 + 2), so the extra right answer forced by
// the second slip earns nothing.
TEST_F(Drill, WrongAnswerPutsTheWordBackToNeedingTwo) {
  writeList("WEEK1", {"CAT"});
  PauseProbe probe(display);
  display.type(startKeys() + "X\rkCAT\rX\rkCAT\rCAT\rk");
  runTest(1.0, &probe);
  EXPECT_EQ(readFile("ANN.RPT"), kDate + "\"F \",50,1,3,5,2,\"WEEK1.FIL\"\r\n");

  // The remaining-count screens are the drill's only pauses on the text screen.
  std::vector<std::string> counts;
  for (const PauseProbe::TextPause& shown : probe.textPauses()) {
    // substr counts from 0, so offset 18 is column 19 and the digit falls in column 20, the cell
    // whose colour is checked next.
    counts.push_back(shown.screen.rowText(13).substr(18, 3));
    EXPECT_EQ(shown.screen.cell(13, 20).fg, 11);
  }
  EXPECT_EQ(counts, (std::vector<std::string>{" 2 ", " 1 ", " 2 ", " 1 ", " 0 "}));
}

TEST_F(Drill, ChoiceOnAFinishedWordTakesTheNextOneWrappingToTheFirst) {
  LocalTime clock = testing::kClock;
  clock.minute = 0;
  clock.second = 3;
  display.setLocalTime(clock);
  const std::vector<std::string> words = {"ONE", "TWO", "THREE", "FOUR"};
  // Seed 3 goes with the clock set above to minute 0, second 3. Change one without the other and
  // the program asks for words in an order the script does not answer.
  const DrillScript script = testing::scriptDrill(3, words, testing::alwaysRight);
  // Precondition: with this seed a turn draws word 3 when words 3 and 4 are
  // finished, so word 1 must be asked.
  std::vector<int> needed(5, 2);
  bool wraps = false;
  for (const Turn& turn : script.turns) {
    // Words are numbered from 1, so slot 0 of `needed` is unused. The counts are read before this
    // turn's answer is subtracted, because the word was chosen while they still stood that way.
    wraps = wraps || (turn.drawn == 3 && needed[3] == 0 && needed[4] == 0 && turn.asked == 1);
    needed[turn.asked] -= 1;
  }
  // If another seed or list produced no wrapping turn, the rest would pass without testing the
  // wrap, so the test stops here instead.
  ASSERT_TRUE(wraps);

  writeList("WEEK1", words);
  display.type(startKeys() + script.keys + "k");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), kDate + "\"A+\",100,4,8,8,0,\"WEEK1.FIL\"\r\n");
}

// The blank second line counts as a word whose right answer is Enter alone, so the record shows
// two words and four tries.
TEST_F(Drill, EmptyLineOfTheListIsAnEmptyWord) {
  const std::vector<std::string> words = {"CAT", ""};
  writeFile("WEEK1.FIL", "\"CAT\"\r\n\r\n");
  const DrillScript script = testing::scriptDrill(testing::kSeed, words, testing::alwaysRight);
  display.type(startKeys() + script.keys + "k");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), kDate + "\"A+\",100,2,4,4,0,\"WEEK1.FIL\"\r\n");
}

// `typed` leaves out the Enter; `right` selects both the keys that follow it and the record
// expected.
struct AnswerCase {
  const char* name;
  const char* typed;
  bool right;
};

// GoogleTest finds this overload through the argument's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class Answers : public Drill, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, AreJudgedOnTheirUpperCaseLetters) {
  const AnswerCase& c = GetParam();
  writeList("WEEK1", {"CAT"});
  // After a right answer one more CAT finishes the word. After a wrong one, k leaves the
  // wrong-answer screen and two more are needed: three tries, scored 200 / 3 = 66.
  display.type(startKeys() + c.typed + (c.right ? "\rCAT\rk" : "\rkCAT\rCAT\rk"));
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"),
            kDate + (c.right ? "\"A+\",100,1,2,2,0" : "\"D-\",66,1,2,3,1") + ",\"WEEK1.FIL\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, Answers,
                         ::testing::Values(AnswerCase{"LowerCase", "cat", true},
                                           AnswerCase{"OuterBlanks", "  cAt   ", true},
                                           AnswerCase{"InnerBlank", "CA T", false},
                                           AnswerCase{"Empty", "", false},
                                           AnswerCase{"Shorter", "CA", false},
                                           AnswerCase{"Longer", "CATS", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Drill, KeysTypedDuringTheCirclesAndTheFlashDoNotReachTheAnswer) {
  writeList("WEEK1", {"CAT"});
  PauseProbe probe(display);
  // These keys arrive while a pause runs, unlike those queued with display.type. The second batch
  // ends in Enter, so if either batch reached the answer line it would be entered as a wrong
  // answer and spoil the perfect record.
  probe.typeAheadAt(5, "XX");
  probe.typeAheadAt(43, "YY\r");
  display.type(startKeys() + "CAT\rCAT\rk");
  runTest(1.0, &probe);
  // Pause 43 of the run is the first flash.
  ASSERT_GE(display.pauses().size(), 43u);
  // Index 42 is pause 43, since this vector counts from 0 and the probe from 1.
  EXPECT_EQ(display.pauses()[42], testing::pauseAt33(3300));
  EXPECT_EQ(readFile("ANN.RPT"), kDate + "\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");
}

struct WordCase {
  const char* word;
  int wordCol;
  int answerCol;
};

void PrintTo(const WordCase& c, std::ostream* os) { *os << c.word; }

class Screens : public Drill, public ::testing::WithParamInterface<WordCase> {};

TEST_P(Screens, AnswerScreenPutsTheMarkBeforeTheWordsColumn) {
  writeList("WEEK1", {GetParam().word});
  display.type(startKeys());
  runTest();
  EXPECT_EQ(display.lastFrame().mode, ScreenMode::Text);
  EXPECT_EQ(display.lastFrame().widthCols, 40);
  EXPECT_EQ(at(9, 7, 22), "SPELL THE WORD . . . .");
  EXPECT_EQ(fg(9, 7), 9);
  EXPECT_EQ(bg(9, 7), 0);
  const int col = GetParam().answerCol;
  // For column 16 this is 15 blanks, the mark with its blank, and 23 more blanks: 40 columns.
  // Comparing the whole row also shows that nothing of the word is left on it.
  EXPECT_EQ(row(13), std::string(col - 1, ' ') + "? " + std::string(40 - col - 1, ' '));
}

TEST_P(Screens, WrongAnswerScreenShowsTheRightSpelling) {
  const WordCase& c = GetParam();
  writeList("WEEK1", {c.word});
  display.type(startKeys() + "X\r");
  runTest();
  EXPECT_EQ(at(8, 6, 29), "You Spelled it  W R O N G !!!");
  EXPECT_EQ(fg(8, 6), 7);
  EXPECT_EQ(bg(8, 6), 0);
  const std::string word = c.word;
  // APPLE at column 18 gives 17 blanks, 5 letters and 18 blanks; the 34-letter word at column 3
  // gives 2, 34 and 4. Both fill the 40 columns.
  EXPECT_EQ(row(13), std::string(c.wordCol - 1, ' ') + word +
                         std::string(40 - c.wordCol + 1 - word.size(), ' '));
  EXPECT_EQ(fg(13, c.wordCol), 2);
  EXPECT_EQ(at(23, 14, 14), "Please Hit Key");
  EXPECT_EQ(fg(23, 14), 2);
}

TEST_F(Drill, WrongAnswerScreenMatchesItsGolden) {
  writeList("WEEK1", {"ELEPHANT"});
  display.type(startKeys() + "ELEFANT\r");
  runTest();
  EXPECT_TRUE(testing::matchesGolden(screen(), "wrong_answer"));
}

INSTANTIATE_TEST_SUITE_P(Words, Screens,
                         ::testing::Values(WordCase{"APPLE", 18, 16},
                                           WordCase{"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH", 3, 1}));

// A hand-made list may hold words longer than 34 characters: they are shown
// from column 1 at least (wrapping onto the next row), asked and recorded.
class LongWords : public Drill, public ::testing::WithParamInterface<std::size_t> {
 protected:
  // Running through the alphabet makes neighbouring letters differ, so a character lost or shifted
  // at the row's end shows in the comparison.
  std::string word() const {
    std::string w;
    for (std::size_t i = 0; i < GetParam(); ++i) w += static_cast<char>('A' + i % 26);
    return w;
  }
};

TEST_P(LongWords, AreShownFromColumnOneAtLeast) {
  const std::string w = word();
  writeList("WEEK1", {w});
  display.type(startKeys() + "X\r");
  runTest();
  const int col = wordColumn(w.size());
  // From column `col` there are 41 - col cells left on the row. Of the lengths tested only 60
  // overflows: 40 letters on row 13 and 20 from column 1 of row 14.
  const std::size_t onRow13 = std::min(w.size(), std::size_t(41 - col));
  EXPECT_EQ(at(13, col, onRow13), w.substr(0, onRow13)) << w.size();
  if (onRow13 < w.size()) {
    EXPECT_EQ(at(14, 1, w.size() - onRow13), w.substr(onRow13));
  }
}

TEST_P(LongWords, AreDrilledAndRecordedLikeAnyOther) {
  const std::string w = word();
  writeList("WEEK1", {w});
  display.type(startKeys() + w + "\r" + w + "\rk");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), kDate + "\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n") << w.size();
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongWords, ::testing::Values(34, 35, 38, 39, 60));

}  // namespace
}  // namespace klovix
