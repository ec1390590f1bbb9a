/*
 * Plays the way from the main menu to the first word of the spelling test: the name question, the
 * word-list question and the start screen. A test queues keys with display.type, lets runTest play
 * them, then reads the screen, the colours, the bell count and the files left behind. When the
 * keys run out the program stays on the screen that waits, so many tests run twice, the second
 * time with one key more, to see first a message and then what follows it. Files outlive a run, so
 * a later run in the same test meets what the earlier one left.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/spelltest/spelltest_fixture.hpp"

namespace klovix {
namespace {

using testing::SpellTest;

constexpr std::string_view kWordListQuestion = "Enter NAME of File you want to ( USE ) ? ";
// The numbers are percent, words, right answers, tries and wrong answers: 10 words need 20 right
// answers, and 20 of 22 tries is 90 percent with the fraction dropped.
const std::string kOldRecord = "\"01-02-1994\",\"B \",90,10,20,22,2,\"OLD.FIL\"\r\n";

// NamesThatLeave puts the title key and menu key 6 in front of the keys; LeavingBeforeTheDrill
// types them as they stand, so its cases must hold the whole sequence.
struct LeaveCase {
  const char* name;
  const char* keys;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

class TestSetUp : public SpellTest {
 protected:
  // One word keeps the drill short: it is finished after CAT has been answered right twice.
  TestSetUp() { writeList("WEEK1", {"CAT"}); }

  // The row that holds `text`, or 0.
  int rowOf(std::string_view text) const {
    // Screen rows count from 1, which leaves 0 free to mean that the text was not found.
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      if (row(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }

  // The order of a directory walk is unspecified, so callers compare at most one name or just the
  // count. The size test also keeps the substr start from wrapping below zero.
  std::vector<std::string> reportFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".RPT") names.push_back(name);
    }
    return names;
  }
};

TEST_F(TestSetUp, NameQuestionInBlueAndGreen) {
  // No return is typed, so the question stays up with the answer echoed behind it: column 21 is
  // the N of NAME and column 30 the typed a.
  display.type(" 6an");
  runTest();
  EXPECT_EQ(at(12, 1, 31), "Please Enter Your ( NAME ) ? an");
  EXPECT_EQ(fg(12, 1), 1);
  EXPECT_EQ(fg(12, 21), 2);
  EXPECT_EQ(fg(12, 25), 1);
  EXPECT_EQ(fg(12, 30), 2);
  EXPECT_EQ(bg(12, 30), 0);
}

TEST_F(TestSetUp, NameOfNineCharactersIsRefusedAndAskedAgain) {
  display.type(" 6abcdefghi\r");
  runTest();
  EXPECT_EQ(at(12, 28, 26), "Must Use 8 Letters or Less");
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 31, 19), "Hit Key to Continue");
  EXPECT_EQ(fg(12, 28), 2);
  EXPECT_EQ(fg(14, 31), 2);
  EXPECT_EQ(display.bells(), 1);

  // After the key the name is asked again; eight characters are accepted.
  writeFile("ABCDEFGH.RPT", "");
  // The k answers the refusal screen. The report has to exist beforehand, or the accepted name
  // would end on the new-student message instead of the list question.
  display.type(" 6abcdefghi\rkabcdefgh\r");
  runTest();
  EXPECT_NE(rowOf(kWordListQuestion), 0);
  EXPECT_EQ(reportFiles().size(), 2u);
}

TEST_F(TestSetUp, StudentWithoutReportIsSentToTheReportLog) {
  display.type(" 6bob\r");
  runTest();
  EXPECT_EQ(at(12, 29, 25), "If you have a New Student");
  EXPECT_EQ(at(13, 27, 29), "Please go to Report Log first");
  EXPECT_EQ(at(14, 33, 16), "Hit key for Menu");
  EXPECT_EQ(fg(12, 29), 2);
  EXPECT_EQ(fg(14, 33), 2);
  EXPECT_EQ(display.bells(), 1);
  // The bell must come directly before the wait for a key, after which nothing more may happen.
  EXPECT_EQ(display.events().back(), "wait");
  EXPECT_EQ(display.events()[display.events().size() - 2], "bell");

  // The extra key leads back to the menu, and asking for BOB must not have created a report for
  // him.
  display.type(" 6bob\rk");
  runTest();
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_FALSE(exists("BOB.RPT"));
  EXPECT_EQ(reportFiles(), std::vector<std::string>{"ANN.RPT"});
}

class NamesThatLeave : public TestSetUp, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(NamesThatLeave, ReturnToTheMainMenuWithoutAMessage) {
  display.type(std::string(" 6") + GetParam().keys);
  runTest();
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(display.bells(), 0);
  EXPECT_EQ(reportFiles(), std::vector<std::string>{"ANN.RPT"});
}

// AN* would match ANN.RPT if it were expanded. Unlike a bad list name, a bad student name gets no
// message and no bell.
INSTANTIATE_TEST_SUITE_P(Cases, NamesThatLeave,
                         ::testing::Values(LeaveCase{"Empty", "\r"}, LeaveCase{"Blanks", "   \r"},
                                           LeaveCase{"BadFileName", "A.B\r"},
                                           LeaveCase{"Wildcard", "AN*\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestSetUp, NameInLowerCaseUsesTheUpperCaseReport) {
  display.type(" 6ann\rweek1\r CAT\rCAT\rk");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");
  EXPECT_EQ(reportFiles(), std::vector<std::string>{"ANN.RPT"});
}

class BadWordListNames : public TestSetUp, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadWordListNames, ShowTheBadNameScreenAndAskForTheListAgain) {
  const std::string name = GetParam();
  display.type(" 6ANN\r" + name + "\r");
  runTest();
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name");
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(display.bells(), 1);

  // With the key added, the list question returns but not the name question: the student stays
  // chosen.
  display.type(" 6ANN\r" + name + "\rk");
  runTest();
  EXPECT_NE(rowOf(kWordListQuestion), 0);
  EXPECT_EQ(rowOf("Please Enter Your"), 0);
  EXPECT_EQ(readFile("ANN.RPT"), "");

  // The report opened before the wrong name takes exactly one record.
  display.type(" 6ANN\r" + name + "\rkWEEK1\r CAT\rCAT\rk");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, BadWordListNames,
                         ::testing::Values("NOPE", "ABCDEFGHI", "A.B", "W*"));

class LeavingBeforeTheDrill : public TestSetUp, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingBeforeTheDrill, LeavesTheReportAsItWas) {
  // The end mark is part of the comparison, so a run that stops before the drill may not even
  // strip that last byte.
  const std::string report = kOldRecord + "\x1a";
  writeFile("ANN.RPT", report);
  writeFile("EMPTY.FIL", "");
  writeFile("BLANKS.FIL", "\"CAT\"\r\n  ");
  display.type(GetParam().keys);
  runTest();
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(readFile("ANN.RPT"), report);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeavingBeforeTheDrill,
                         ::testing::Values(LeaveCase{"EmptyListName", " 6ANN\r\r"},
                                           LeaveCase{"EmptyAfterABadName", " 6ANN\rNOPE\rk\r"},
                                           LeaveCase{"ListWithoutWords", " 6ANN\rEMPTY\r"},
                                           // reading past its end fails with a code no trap handles
                                           LeaveCase{"ListEndingInBlanks", " 6ANN\rBLANKS\r"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TestSetUp, StartScreenOnTheGraphicsScreen) {
  display.type(" 6ANN\rWEEK1\r");
  runTest();
  EXPECT_EQ(display.lastFrame().mode, ScreenMode::Graphics);
  EXPECT_EQ(display.lastFrame().widthCols, 40);
  EXPECT_EQ(at(12, 12, 16), "Hit Key to Start");
  // The H of row 12, column 12 is drawn in white (3) into its cell.
  int white = 0;
  // A cell is 8 by 8 pixels, so row 12 and column 12 both start at (12 - 1) * 8 = 88 and end at
  // 95.
  for (int y = 88; y < 96; ++y) {
    for (int x = 88; x < 96; ++x) white += graphics().pixel(x, y) == 3;
  }
  EXPECT_GT(white, 0);
}

TEST_F(TestSetUp, WordsOfTheListAreDrilledInUpperCase) {
  writeFile("MIXED.FIL", "\"Cat\"\r\n");
  // X is a wrong answer, and with no key after it the screen that shows the right word stays up to
  // be read.
  display.type(" 6ANN\rMIXED\r X\r");
  runTest();
  EXPECT_EQ(at(13, 18, 3), "CAT");
}

}  // namespace
}  // namespace klovix
