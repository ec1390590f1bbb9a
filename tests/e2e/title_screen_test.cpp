#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "screen_assertions.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

const std::string kBar(25, ' ');

std::vector<std::string> titleRows() {
  std::vector<std::string> rows(21);
  rows[11] = std::string(28, ' ') + "       K L O V I X       ";
  rows[20] = std::string(36, ' ') + "Ver. - 1.0";
  return rows;
}

class TitleScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(TitleScreenTest, ShowsBarsAndVersionThenEndsWithStatusZeroOnAKey) {
  TmuxSession session;
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  const TerminalScreen screen = session.capture();
  EXPECT_TRUE(rowsAre(screen, titleRows()));
  EXPECT_TRUE(coloursAre(screen, 11, 29, 25, 0, 1));
  EXPECT_TRUE(coloursAre(screen, 12, 29, 25, 2, 1));
  EXPECT_TRUE(coloursAre(screen, 13, 29, 25, 2, 1));
  EXPECT_TRUE(coloursAre(screen, 21, 37, 10, 1, 0));
  EXPECT_TRUE(coloursAre(screen, 12, 28, 1, 7, 0));
  EXPECT_TRUE(coloursAre(screen, 12, 54, 1, 7, 0));
  EXPECT_EQ(session.paneFormat("#{alternate_on}"), "1");

  session.sendKeys({"x"});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.waitForRestoredTerminal());
}

// In raw mode Ctrl+C is a key like any other; were it a signal, the program
// would end with 130.
TEST_F(TitleScreenTest, CtrlCIsAKeyNotASignal) {
  TmuxSession session;
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  session.sendKeys({"C-c"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// A typed character is taken as its code-page byte when it has one; any other
// rings the terminal's bell and is no key at all, so it cannot end the wait.
TEST_F(TitleScreenTest, CharacterOutsideTheCodePageRingsTheBellAndIsNoKey) {
  TmuxSession session;
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  session.typeText("\u20ac");
  EXPECT_TRUE(session.waitForPaneFormat("#{window_bell_flag}", "1"));
  EXPECT_FALSE(session.waitForExit(std::chrono::milliseconds(300)))
      << "the refused key ended the wait";
  session.typeText("\u00e9");
  EXPECT_EQ(session.waitForExit(), 0);
}

// A terminal with only 8 colours shows the bright colours as bold; the
// palette order is mapped the same way.
TEST_F(TitleScreenTest, EightColourTerminalGetsTheSameColours) {
  SessionOptions options;
  options.term = "screen";
  TmuxSession session(options);
  ASSERT_TRUE(session.waitForText(12, 29, "       K L O V I X       "));
  const TerminalScreen screen = session.capture();
  EXPECT_TRUE(coloursAre(screen, 12, 29, 25, 2, 1));
  EXPECT_TRUE(coloursAre(screen, 21, 37, 10, 1, 0));
  session.sendKeys({"Enter"});
  EXPECT_EQ(session.waitForExit(), 0);
}

struct SignalCase {
  int signo;
  const char* name;
};

// gtest looks this name up to print a case.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << c.name; }

class EndingSignalTest : public TitleScreenTest,
                         public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalTest, EndsWithStatusOfTheSignalAndRestoresTheTerminal) {
  TmuxSession session;
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  const auto pid = session.programPid();
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(kill(*pid, GetParam().signo), 0);
  EXPECT_EQ(session.waitForExit(), 128 + GetParam().signo);
  EXPECT_TRUE(session.waitForRestoredTerminal());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest,
                         ::testing::Values(SignalCase{SIGTERM, "Term"}, SignalCase{SIGHUP, "Hup"},
                                           SignalCase{SIGINT, "Int"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix::e2e
