#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "program_steps.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

const std::string kNotice = "Please make the window at least 80 x 25";

class WindowSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// While the window is too small the program is held: a notice stands in for
// its screen, and keys typed meanwhile reach it once the window is large
// enough again. Without a speed file, "x" at the title and "5" at the speed
// menu would write one, which shows whether the keys were acted on.
TEST_F(WindowSizeTest, SmallWindowHoldsTheProgramAndKeepsItsKeys) {
  SessionOptions small;
  small.cols = 60;
  small.rows = 20;
  TmuxSession session(small);
  ASSERT_TRUE(session.waitForText(1, 1, kNotice));

  session.resize(80, 25);
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));

  session.resize(79, 25);
  ASSERT_TRUE(session.waitForText(1, 1, kNotice));
  session.typeText("x5");
  EXPECT_FALSE(session.waitForFileContent(session.workDir() / kSpeedFileName, "33\r\n",
                                          std::chrono::milliseconds(300)))
      << "the keys reached a held program";

  session.resize(100, 30);
  ASSERT_TRUE(waitForMainMenu(session));
  EXPECT_EQ(session.readWorkFile(kSpeedFileName), "33\r\n");
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// A window made too small while the student is asked to spell a word holds
// the drill; once it is large again the answer screen comes back, with what
// was typed meanwhile, and the test runs to its end and its report record.
TEST_F(WindowSizeTest, DrillHeldByASmallWindowCarriesOnToTheRecord) {
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));
  ASSERT_TRUE(enrolStudent(session, "kim"));
  ASSERT_TRUE(makeWordList(session, "one", {"dog"}));
  const std::string dateBefore = todaysDate();
  ASSERT_TRUE(startTest(session, "kim", "one"));

  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  session.resize(70, 20);
  ASSERT_TRUE(session.waitForText(1, 1, kNotice));
  session.resize(80, 25);
  ASSERT_TRUE(waitForAnswerScreen(session, 3));

  ASSERT_TRUE(giveAnswer(session, 3, "dog"));
  // The second answer is typed while the program is held.
  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  session.resize(80, 24);
  ASSERT_TRUE(session.waitForText(1, 1, kNotice));
  session.typeText("dog");
  session.resize(80, 25);
  ASSERT_TRUE(session.waitUntil(
      [](const TerminalScreen& s) { return text40At(s, 13, answerColumn(3), "? dog"); },
      "the answer typed while held"));
  session.sendKeys({"Enter"});
  ASSERT_TRUE(session.waitForText(23, 28, "Hit  Key  to  Continue", kResultsTimeout));
  const std::string dateAfter = todaysDate();

  const auto record = session.readWorkFile("KIM.RPT");
  ASSERT_TRUE(record.has_value());
  const std::string tail = "\",\"A+\",100,1,2,2,0,\"ONE.FIL\"\r\n";
  EXPECT_TRUE(*record == "\"" + dateBefore + tail || *record == "\"" + dateAfter + tail)
      << "KIM.RPT holds: " << *record;
  session.sendKeys({"x"});
  ASSERT_TRUE(waitForMainMenu(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace klovix::e2e
