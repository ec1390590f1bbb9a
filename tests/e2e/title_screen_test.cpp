#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "program_steps.hpp"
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

// The speed menu's question, whose "?" is the last thing the menu draws.
::testing::AssertionResult waitForSpeedMenu(TmuxSession& session) {
  return session.waitForText(22, 15, "Enter Speed of Computer  (1 - 7) ?");
}

TEST_F(TitleScreenTest, ShowsBarsAndVersionThenTheMainMenuOnAKey) {
  SessionOptions options;
  options.files = {speedFile33()};
  TmuxSession session(options);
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
  ASSERT_TRUE(waitForMainMenu(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
  EXPECT_TRUE(session.waitForRestoredTerminal());
}

// In raw mode Ctrl+C is a key like any other, which ends the title wait;
// were it a signal, the program would end with 130 instead.
TEST_F(TitleScreenTest, CtrlCIsAKeyNotASignal) {
  TmuxSession session;
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  session.sendKeys({"C-c"});
  ASSERT_TRUE(waitForSpeedMenu(session));
  EXPECT_FALSE(session.waitForExit(std::chrono::milliseconds(0)));
  session.sendKeys({"5"});
  ASSERT_TRUE(waitForMainMenu(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// A typed character is taken as its code-page byte when it has one; any other
// rings the terminal's bell and is no key at all, so it cannot end the wait.
TEST_F(TitleScreenTest, CharacterOutsideTheCodePageRingsTheBellAndIsNoKey) {
  SessionOptions options;
  options.files = {speedFile33()};
  TmuxSession session(options);
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  session.typeText("\u20ac");
  EXPECT_TRUE(session.waitForPaneFormat("#{window_bell_flag}", "1"));
  EXPECT_FALSE(waitForMainMenu(session, std::chrono::milliseconds(300)))
      << "the refused key ended the wait";
  session.typeText("\u00e9");
  ASSERT_TRUE(waitForMainMenu(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// A terminal with only 8 colours shows the bright colours as bold; the
// palette order is mapped the same way.
TEST_F(TitleScreenTest, EightColourTerminalGetsTheSameColours) {
  SessionOptions options;
  options.term = "screen";
  options.files = {speedFile33()};
  TmuxSession session(options);
  ASSERT_TRUE(session.waitForText(12, 29, "       K L O V I X       "));
  const TerminalScreen title = session.capture();
  EXPECT_TRUE(coloursAre(title, 12, 29, 25, 2, 1));
  EXPECT_TRUE(coloursAre(title, 21, 37, 10, 1, 0));
  session.sendKeys({"Enter"});
  ASSERT_TRUE(waitForMainMenu(session));
  const TerminalScreen menu = session.capture();
  EXPECT_TRUE(coloursAre(menu, 8, 35, 9, 15, 0));   // MAIN MENU, bright white
  EXPECT_TRUE(coloursAre(menu, 8, 71, 6, 12, 0));   // 33 MHZ, light red
  EXPECT_TRUE(coloursAre(menu, 11, 17, 14, 9, 0));  // light blue
  EXPECT_TRUE(coloursAre(menu, 23, 54, 1, 18, 0));  // blinking green
  session.sendKeys({"0"});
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
