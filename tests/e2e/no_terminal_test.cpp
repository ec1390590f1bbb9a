#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "process.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

constexpr int kNoTerminalStatus = 2;

bool isOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST(NoTerminalTest, WithoutTerminalSaysSoInOneLineAndEndsWithStatusTwo) {
  const ProcessResult result = runProcess({TmuxSession::programPath()});
  EXPECT_EQ(result.exitStatus, kNoTerminalStatus);
  EXPECT_TRUE(isOneLine(result.err)) << "standard error: \"" << result.err << '"';
  EXPECT_EQ(result.out, "");
}

struct HalfTerminalCase {
  const char* name;
  const char* term;
  const char* commandLine;  // run in the working directory; %s is the program
};

// gtest looks this name up to print a case.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const HalfTerminalCase& c, std::ostream* os) { *os << c.name; }

class HalfTerminalTest : public ::testing::TestWithParam<HalfTerminalCase> {};

// Cases where the pane is a terminal but the program still cannot use it.
TEST_P(HalfTerminalTest, SaysSoInOneLineAndEndsWithStatusTwo) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  std::string command = GetParam().commandLine;
  command.replace(command.find("%s"), 2, "'" + TmuxSession::programPath() + "'");
  SessionOptions options;
  options.term = GetParam().term;
  options.commandLine = command;
  TmuxSession session(options);
  EXPECT_EQ(session.waitForExit(), kNoTerminalStatus);
  std::ifstream in(session.workDir() / "err.txt");
  std::stringstream err;
  err << in.rdbuf();
  EXPECT_TRUE(isOneLine(err.str())) << "standard error: \"" << err.str() << '"';
}

INSTANTIATE_TEST_SUITE_P(Cases, HalfTerminalTest,
                         ::testing::Values(HalfTerminalCase{"OutputRedirected", "tmux-256color",
                                                            "%s >out.txt 2>err.txt"},
                                           HalfTerminalCase{"InputRedirected", "tmux-256color",
                                                            "%s </dev/null 2>err.txt"},
                                           HalfTerminalCase{"UnknownTerminalType",
                                                            "no-such-terminal", "%s 2>err.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix::e2e
