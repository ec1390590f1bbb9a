#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

// One test of a one-word list: `wrongs` wrong answers first, each followed
// by the wrong-answer screen's key, then the word right twice; ends at the
// main menu.
::testing::AssertionResult testWithMistakes(TmuxSession& session, std::string_view student,
                                            std::string_view list, const std::string& word,
                                            int wrongs) {
  const int length = static_cast<int>(word.size());
  if (auto r = startTest(session, student, list); !r) return r;
  for (int i = 0; i < wrongs + 2; ++i) {
    if (auto r = waitForAnswerScreen(session, length); !r) return r;
    if (auto r = giveAnswer(session, length, i < wrongs ? "x" : word); !r) return r;
    if (i < wrongs) {
      if (auto r = session.waitUntil(
              [](const TerminalScreen& s) { return text40At(s, 23, 14, "Please Hit Key"); },
              "the wrong-answer screen");
          !r) {
        return r;
      }
      session.sendKeys({"x"});
    }
  }
  if (auto r = session.waitForText(23, 28, "Hit  Key  to  Continue", kResultsTimeout); !r) return r;
  session.sendKeys({"x"});
  return waitForMainMenu(session);
}

// The teacher keeps missed words; two students miss DOG; KIM's practice list
// holds it, KIM takes that list right at once, and DOG is then no word to
// practise, while the class still counts it among its hardest.
TEST(TeacherCommandsTest, MissedWordsBecomeAPracticeListAndTheClassesHardestWords) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(quickSession());
  const ProcessResult keep = klovixIn(session.workDir(), "words --keep");
  EXPECT_EQ(keep.exitStatus, 0) << keep.err;
  ASSERT_TRUE(passTheTitle(session));
  ASSERT_TRUE(enrolStudent(session, "kim"));
  ASSERT_TRUE(enrolStudent(session, "lee"));
  ASSERT_TRUE(makeWordList(session, "week1", {"dog"}));
  ASSERT_TRUE(testWithMistakes(session, "kim", "week1", "DOG", 1));
  ASSERT_TRUE(testWithMistakes(session, "lee", "week1", "DOG", 2));

  const ProcessResult practice = klovixIn(session.workDir(), "practice kim kimp");
  EXPECT_EQ(practice.exitStatus, 0) << practice.err;
  EXPECT_EQ(practice.out, "KIMP.FIL: 1 word from the last test of KIM\n");
  EXPECT_EQ(session.readWorkFile("KIMP.FIL"), "\"DOG\"\r\n");
  ASSERT_TRUE(testWithMistakes(session, "kim", "kimp", "DOG", 0));
  EXPECT_NE(session.readWorkFile("KIM.RPT").value_or("").find("\"KIMP.FIL\""), std::string::npos);

  const ProcessResult again = klovixIn(session.workDir(), "practice kim kimp2");
  EXPECT_EQ(again.exitStatus, 1);
  EXPECT_EQ(again.err,
            "klovix practice: no word to practise from the last 2 tests of KIM, no list made\n");
  const ProcessResult words = klovixIn(session.workDir(), "class --words --csv");
  EXPECT_EQ(words.exitStatus, 0) << words.err;
  EXPECT_EQ(words.out, "word,students,wrong\r\nDOG,2,3\r\n");

  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// In the C locale no byte of a hostile file or name reaches the terminal
// from the built program's diagnostics: only printable ASCII and line ends.
TEST(TeacherCommandsTest, DiagnosticsInTheCLocaleHoldOnlyPrintableAscii) {
  std::string pattern = (std::filesystem::temp_directory_path() / "klovix-e2e-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "hostile.txt", std::ios::binary)
      << "cat\n\xC4\x9B\na\xC2\x9B"
         "b\nWeek \x1B]0;title\x07 one two\n\xFF\n";
  const ProcessResult imported = klovixIn(dir, "import hostile.txt week1");
  EXPECT_EQ(imported.exitStatus, 0) << imported.err;
  EXPECT_EQ(imported.out, "WEEK1.FIL: 1 word (1 heading left out, 3 lines refused)\n");
  const ProcessResult student = klovixIn(dir, "student \"$(printf 'j\\303\\251\\302\\233')\"");
  EXPECT_EQ(student.exitStatus, 2);
  for (const std::string* stream : {&imported.err, &student.err}) {
    for (const char c : *stream) {
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << *stream;
    }
  }
  EXPECT_NE(imported.err.find("hostile.txt:2: holds \\xC4\\x9B (U+011B)"), std::string::npos)
      << imported.err;
  std::filesystem::remove_all(dir);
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

// The built program keeps the teacher's word in the shared PBKDF2 form, read
// from standard input when that is not a terminal, without linking libcrypto
// or libsodium; the
// class settings stay in the class directory, never a class folder's copy.
TEST(TeacherCommandsTest, TeacherWordIsKeptAsAHashWithoutLinkingTheLibrary) {
  std::string pattern = (std::filesystem::temp_directory_path() / "klovix-e2e-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path dir = pattern;
  const ProcessResult set = klovixIn(dir, "teacher-word --set <<END\nowl7\nowl7\nEND");
  EXPECT_EQ(set.exitStatus, 0) << set.err;
  std::ifstream in(dir / "KLOVIX.CLS", std::ios::binary);
  const std::string settings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_TRUE(settings.starts_with("\"TEACHER WORD\",\"$pbkdf2-sha256$i=600000$")) << settings;
  EXPECT_EQ(settings.find("owl7"), std::string::npos);

  const ProcessResult linked = runProcess({"ldd", TmuxSession::programPath()}, {});
  EXPECT_EQ(linked.out.find("libsodium"), std::string::npos) << linked.out;
  EXPECT_EQ(linked.out.find("libcrypto"), std::string::npos) << linked.out;

  const ProcessResult remote = klovixIn(dir, "roster --class http://127.0.0.1:9/c/ names.txt");
  EXPECT_EQ(remote.exitStatus, 2);
  EXPECT_EQ(remote.err, "klovix roster: works on the class directory itself, not with --class\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace klovix::e2e
