/*
 * Runs the program where it has no usable terminal and checks that it says why on standard error
 * and ends with status 2. Two tests start it through runProcess, which gives it no terminal at
 * all, so they need no tmux. The third puts it in a tmux pane, which is a terminal, and spoils one
 * thing for each case: a redirected stream or the terminal type. There the message goes to a file
 * in the session's working directory and is read once the program has ended.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "process.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

constexpr int kNoTerminalStatus = 2;

// True when the only newline is the last character: "a\n" passes, "a\nb\n" fails because its first
// newline is at 1 and not at 3. The empty check comes first because back() needs a character.
bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST(NoTerminalTest, WithoutTerminalSaysSoInOneLineAndEndsWithStatusTwo) {
  const ProcessResult result = runProcess({TmuxSession::programPath()});
  EXPECT_EQ(result.exitStatus, kNoTerminalStatus);
  EXPECT_TRUE(isOneLine(result.err)) << "standard error: \"" << result.err << '"';
  EXPECT_EQ(result.out, "");
}

// Each warning about a setting is one line with the program's name once;
// the program then goes on (here to find no terminal).
TEST(NoTerminalTest, StartUpWarningsShareOneForm) {
  const ProcessResult result =
      runProcess({TmuxSession::programPath()},
                 {"KLOVIX_PRINTER=lpt1", "KLOVIX_TIME_SCALE=abc", "KLOVIX_DISPLAY=tv"});
  EXPECT_EQ(result.exitStatus, kNoTerminalStatus);
  // Comparing the whole text also fixes the order of the warnings, which is not the order in which
  // the settings are passed above.
  EXPECT_EQ(result.err,
            "klovix: KLOVIX_DISPLAY: unknown setting tv, using auto\n"
            "klovix: KLOVIX_TIME_SCALE: \"abc\" is not a number of 0 or more, using 1\n"
            "klovix: KLOVIX_PRINTER=\"lpt1\" is neither cups:NAME nor file:PATH; printing will "
            "fail as with a printer that is not on\n"
            "klovix: standard input and output must be a terminal\n");
}

struct HalfTerminalCase {
  const char* name;
  const char* term;
  const char* commandLine;  // run in the working directory; %s is the program
  // The text after "klovix: ", without the newline.
  const char* says;
};

// gtest looks this name up to print a case.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const HalfTerminalCase& c, std::ostream* os) { *os << c.name; }

class HalfTerminalTest : public ::testing::TestWithParam<HalfTerminalCase> {};

// Cases where the pane is a terminal but the program still cannot use it.
TEST_P(HalfTerminalTest, SaysSoInOneLineAndEndsWithStatusTwo) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::string command = GetParam().commandLine;
  // Each case's command must contain %s, as replace throws when find returns npos. The quotes keep
  // a path with blanks as one word.
  command.replace(command.find("%s"), 2, "'" + TmuxSession::programPath() + "'");
  SessionOptions options;
  options.term = GetParam().term;
  options.commandLine = command;
  TmuxSession session(options);
  // The exit comes first, so that err.txt is complete when it is read.
  EXPECT_EQ(session.waitForExit(), kNoTerminalStatus);
  std::ifstream in(session.workDir() / "err.txt");
  std::stringstream err;
  // A missing or empty err.txt leaves the string empty, which fails both checks below.
  err << in.rdbuf();
  EXPECT_TRUE(isOneLine(err.str())) << "standard error: \"" << err.str() << '"';
  EXPECT_EQ(err.str(), std::string("klovix: ") + GetParam().says + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HalfTerminalTest,
    ::testing::Values(HalfTerminalCase{"OutputRedirected", "tmux-256color", "%s >out.txt 2>err.txt",
                                       "standard input and output must be a terminal"},
                      HalfTerminalCase{"InputRedirected", "tmux-256color",
                                       "%s </dev/null 2>err.txt",
                                       "standard input and output must be a terminal"},
                      HalfTerminalCase{"UnknownTerminalType", "no-such-terminal", "%s 2>err.txt",
                                       "unknown terminal type \"no-such-terminal\""},
                      HalfTerminalCase{"DumbTerminal", "dumb", "%s 2>err.txt",
                                       "terminal type \"dumb\" cannot place the cursor"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix::e2e
