#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "process.hpp"
#include "program_steps.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

// The built program run as `klovix ARGS...` in `dir`, in the C locale.
ProcessResult klovixIn(const std::filesystem::path& dir, const std::string& args) {
  return runProcess(
      {"sh", "-c", "cd \"$0\" && exec \"$1\" " + args, dir.string(), TmuxSession::programPath()},
      {"LC_ALL=C"});
}

// The teacher's day: a list imported from a text file, a test taken on it in
// the full-screen program, and that test in the class overview.
TEST(TeacherCommandsTest, ImportedListTestedAndSeenInTheClassOverview) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));
  ASSERT_TRUE(enrolStudent(session, "kim"));

  std::ofstream(session.workDir() / "week1.txt", std::ios::binary) << "dog\r\n\r\n";
  const ProcessResult imported = klovixIn(session.workDir(), "import week1.txt week1");
  EXPECT_EQ(imported.exitStatus, 0) << imported.err;
  EXPECT_EQ(imported.out, "WEEK1.FIL: 1 word\n");
  EXPECT_EQ(session.readWorkFile("WEEK1.FIL"), "\"DOG\"\r\n");

  ASSERT_TRUE(startTest(session, "kim", "week1"));
  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  ASSERT_TRUE(giveAnswer(session, 3, "dog"));
  ASSERT_TRUE(waitForAnswerScreen(session, 3));
  ASSERT_TRUE(giveAnswer(session, 3, "dog"));
  ASSERT_TRUE(session.waitForText(23, 28, "Hit  Key  to  Continue", kResultsTimeout));
  const std::string date = session.readWorkFile("KIM.RPT").value_or("").substr(1, 10);

  const ProcessResult table = klovixIn(session.workDir(), "class");
  EXPECT_EQ(table.exitStatus, 0) << table.err;
  EXPECT_EQ(table.out,
            "STUDENT   TESTS  LAST                                BEST  AVERAGE  TREND\n"
            "KIM           1  " +
                date + "  WEEK1.FIL     100  A+    100      100  #\n");
  const ProcessResult csv = klovixIn(session.workDir(), "class --csv");
  EXPECT_NE(csv.out.find("\r\nKIM,1," + date.substr(6) + "-" + date.substr(0, 5) +
                         ",WEEK1.FIL,100,A+,100,100,100,\r\n"),
            std::string::npos)
      << csv.out;
  const ProcessResult page = klovixIn(session.workDir(), "class --html class.html");
  EXPECT_EQ(page.exitStatus, 0) << page.err;
  EXPECT_NE(session.readWorkFile("class.html").value_or("").find("WEEK1.FIL  100 %  A+"),
            std::string::npos);

  session.sendKeys({"x"});
  ASSERT_TRUE(waitForMainMenu(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// Output that cannot be written is a failure with its reason, never status 0,
// for a table of a few lines (written at the final flush) as for a page.
TEST(TeacherCommandsTest, OutputOnAFullDiskIsOneLineAndStatusOne) {
  std::string pattern = (std::filesystem::temp_directory_path() / "klovix-full-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "KIM.RPT", std::ios::binary)
      << "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"class", "klovix class: cannot write standard output: No space left on device\n"},
      {"class --csv", "klovix class: cannot write standard output: No space left on device\n"},
      {"class --html -", "klovix class: cannot write standard output: No space left on device\n"},
      {"class --help", "klovix class: cannot write standard output: No space left on device\n"},
      {"student kim", "klovix student: cannot write standard output: No space left on device\n"},
      {"student kim --html -",
       "klovix student: cannot write standard output: No space left on device\n"},
      {"class --html /dev/full > /dev/null",
       "klovix class: cannot write /dev/full: No space left on device\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProcessResult result = klovixIn(dir, std::string(c.args) + " > /dev/full");
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, c.message);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace klovix::e2e
