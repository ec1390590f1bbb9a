/*
 * Takes a student through the whole spelling test in a real terminal and checks the report file it
 * leaves. The first test goes from enrolling to the report's listing, comparing the results
 * screen, the record on disk and the listed line with one another. The second starts from files
 * already in place and kills the program between two answers to see that the earlier record stays
 * as it was.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <string>

#include "program_steps.hpp"
#include "screen_assertions.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

// A student enrolled, a one-word list made, the test taken without a mistake:
// the results, the one record in the report and the report's listing.
TEST(SpellingTestRunTest, EnrolTakeTheTestAndListTheReport) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));

  ASSERT_TRUE(enrolStudent(session, "kim"));
  // An empty string means that the file exists with nothing in it; a missing file would give no
  // value and fail.
  EXPECT_EQ(session.readWorkFile("KIM.RPT"), "");
  ASSERT_TRUE(makeWordList(session, "one", {"dog"}));

  // The date is taken before and after the test, because midnight may pass between them and the
  // record may then hold either one.
  const std::string dateBefore = todaysDate();
  ASSERT_TRUE(startTest(session, "kim", "one"));
  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  ASSERT_TRUE(giveAnswer(session, 3, "dog"));
  // A one-word list is asked twice, which is the ( 1 * 2 ) on the results screen. The second
  // answer is in capitals, and both count as correct.
  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  ASSERT_TRUE(giveAnswer(session, 3, "DOG"));

  ASSERT_TRUE(session.waitForText(23, 28, "Hit  Key  to  Continue", kResultsTimeout));
  const std::string dateAfter = todaysDate();
  const TerminalScreen results = session.capture();
  EXPECT_EQ(results.text(8, 32, 23), "Words   = ( 1 * 2 ) = 2");
  EXPECT_EQ(results.text(10, 32, 11), "Tries   = 2");
  EXPECT_EQ(results.text(12, 32, 11), "Correct = 2");
  EXPECT_EQ(results.text(14, 32, 11), "Wrong   = 0");
  EXPECT_EQ(results.text(16, 32, 15), "Score   = 100 %");
  EXPECT_EQ(results.text(18, 32, 12), "Grade   = A+");
  EXPECT_TRUE(coloursAre(results, 18, 32, 12, 26, 0));

  // The record is written before the key is asked for.
  const std::string tail = "\",\"A+\",100,1,2,2,0,\"ONE.FIL\"\r\n";
  const auto record = session.readWorkFile("KIM.RPT");
  ASSERT_TRUE(record.has_value());
  const bool dateAfterIsUsed = *record == "\"" + dateAfter + tail;
  EXPECT_TRUE(*record == "\"" + dateBefore + tail || dateAfterIsUsed)
      << "KIM.RPT holds: " << *record;
  // The listing below must show the date that was really recorded.
  const std::string recordDate = dateAfterIsUsed ? dateAfter : dateBefore;

  session.sendKeys({"x"});
  ASSERT_TRUE(waitForMainMenu(session));

  session.sendKeys({"7"});
  ASSERT_TRUE(waitForNamePrompt(session, "Enter NAME of Report you want to ( LIST ) ? "));
  enterLine(session, "kim");
  ASSERT_TRUE(session.waitForText(8, 23, "End of Report, Hit Key to Continue !"));
  const TerminalScreen report = session.capture();
  EXPECT_EQ(report.text(2, 33, 13), "REPORT -- KIM");
  EXPECT_EQ(report.text(6, 1, 69),
            "  1 ) " + recordDate + "   A+    100 %    1       2        2      0   ONE.FIL");
  session.sendKeys({"x"});
  ASSERT_TRUE(waitForMainMenu(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// The program killed outright in the middle of a drill: the student's report
// is as it was before the test, byte for byte.
TEST(SpellingTestRunTest, KilledDuringTheDrillLeavesTheReportWhole) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SessionOptions options = quickSession();
  // Any valid record would do, as long as it differs from what this test could write.
  const std::string earlier = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";
  options.files.push_back({"KIM.RPT", earlier});
  options.files.push_back({"ONE.FIL", "\"DOG\"\r\n"});
  TmuxSession session(options);
  ASSERT_TRUE(passTheTitle(session));
  ASSERT_TRUE(startTest(session, "kim", "one"));
  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  ASSERT_TRUE(giveAnswer(session, 3, "dog"));
  // The second empty answer line shows that the first answer was taken and the drill is still
  // going on.
  ASSERT_TRUE(waitForAnswerScreen(session, 3));

  const std::optional<pid_t> pid = session.programPid();
  ASSERT_TRUE(pid.has_value());
  // SIGKILL cannot be caught, so the program has no chance to save or restore anything on its way
  // out.
  ASSERT_EQ(::kill(*pid, SIGKILL), 0);
  // 128 + 9 = 137, the shell's way to report the signal.
  EXPECT_EQ(session.waitForExit(), 128 + SIGKILL);
  EXPECT_EQ(session.readWorkFile("KIM.RPT"), earlier);
}

}  // namespace
}  // namespace klovix::e2e
