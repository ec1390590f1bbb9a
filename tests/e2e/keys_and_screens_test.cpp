#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "program_steps.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

constexpr std::string_view kMakePrompt = "Enter NAME of File you want to ( MAKE ) ? ";

std::string countQuestion(std::string_view fileName) {
  return "How many Words do you want in File ( " + std::string(fileName) + " ) ? ";
}

bool anyRowHas(const TerminalScreen& screen, std::string_view text) {
  for (int r = 1; r <= screen.rows(); ++r) {
    if (screen.rowText(r).find(text) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult waitForRowWith(TmuxSession& session, std::string_view text) {
  return session.waitUntil([&](const TerminalScreen& s) { return anyRowHas(s, text); },
                           "a row with \"" + std::string(text) + '"');
}

class KeysAndScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

class TerminalTypeKeys : public KeysAndScreensTest,
                         public ::testing::WithParamInterface<const char*> {};

// tmux sends Home and End as ESC [ 1 ~ and ESC [ 4 ~ whatever the terminal
// type inside it says, and the keypad in application mode as ESC O ...:
// at the main menu they are keys of no use, in a line input they edit.
TEST_P(TerminalTypeKeys, HomeEndF1AndTheKeypadAtTheMenuAndInALine) {
  SessionOptions options = quickSession();
  options.term = GetParam();
  TmuxSession session(options);
  ASSERT_TRUE(passTheTitle(session));
  session.sendKeys({"Home", "End", "F1", "KPEnter", "KP1"});
  ASSERT_TRUE(waitForNamePrompt(session, kMakePrompt));
  const TerminalScreen prompt = session.capture();
  EXPECT_FALSE(anyRowHas(prompt, "~")) << prompt.dump();

  // A lone Escape erases the line once the wait for a sequence is over.
  session.typeText("QQ");
  ASSERT_TRUE(waitForNamePrompt(session, std::string(kMakePrompt) + "QQ"));
  session.sendKeys({"Escape"});
  ASSERT_TRUE(session.waitUntil(
      [](const TerminalScreen& s) {
        for (int r = 1; r <= s.rows(); ++r) {
          if (s.rowText(r) == std::string(kMakePrompt) + std::string(80 - kMakePrompt.size(), ' '))
            return true;
        }
        return false;
      },
      "the name erased"));
  session.typeText("AB");
  session.sendKeys({"Home"});
  session.typeText("X");
  session.sendKeys({"End"});
  session.typeText("C");
  session.sendKeys({"F1", "KPEnter"});
  ASSERT_TRUE(session.waitForText(12, 2, countQuestion("XBC.FIL")));
  session.sendKeys({"KP2", "KPEnter"});
  EXPECT_TRUE(session.waitForText(12, 1, "  Please Enter Word ( # 1 ) ? "));
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalTypeKeys,
                         ::testing::Values("xterm-256color", "screen", "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

// The count question of a one-letter name ends in column 48, so 32
// characters fill the row to its end: the cursor stays in column 80.
TEST_F(KeysAndScreensTest, CursorPastAFullRowStaysInTheLastColumn) {
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));
  session.sendKeys({"1"});
  ASSERT_TRUE(waitForNamePrompt(session, kMakePrompt));
  enterLine(session, "A");
  ASSERT_TRUE(session.waitForText(12, 2, countQuestion("A.FIL")));
  session.typeText(std::string(32, '1'));
  ASSERT_TRUE(session.waitForText(12, 49, std::string(32, '1')));
  EXPECT_TRUE(session.waitForPaneFormat("#{cursor_y},#{cursor_x},#{cursor_flag}", "11,79,1"));
}

// After Ctrl+C the program's screen goes with the terminal's alternate
// screen, so "*Break*" is written again on the terminal's own.
TEST_F(KeysAndScreensTest, BreakStaysOnTheTerminalsOwnScreen) {
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));
  session.sendKeys({"1"});
  ASSERT_TRUE(waitForNamePrompt(session, kMakePrompt));
  session.typeText("AB");
  session.sendKeys({"C-c"});
  EXPECT_EQ(session.waitForExit(), 130);
  EXPECT_TRUE(session.waitForRestoredTerminal());
  EXPECT_TRUE(waitForRowWith(session, "*Break*"));
}

// The bell of a message screen goes out after the screen's text.
TEST_F(KeysAndScreensTest, BellFollowsTheMessageInTheOutput) {
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));
  const std::filesystem::path output = session.workDir().parent_path() / "output.bin";
  session.copyOutputTo(output);
  session.sendKeys({"1"});
  ASSERT_TRUE(waitForNamePrompt(session, kMakePrompt));
  enterLine(session, "*");
  ASSERT_TRUE(session.waitForText(14, 28, "Please hit key to Re-Enter"));
  ASSERT_TRUE(session.waitForPaneFormat("#{window_bell_flag}", "1"));
  std::string bytes;
  const auto deadline = std::chrono::steady_clock::now() + kDefaultTimeout;
  do {
    std::ifstream in(output, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } while (bytes.find('\a') == std::string::npos && std::chrono::steady_clock::now() < deadline);
  const std::size_t bell = bytes.find('\a');
  ASSERT_NE(bell, std::string::npos);
  const std::size_t message = bytes.find("Re-Enter");
  ASSERT_NE(message, std::string::npos);
  EXPECT_LT(message, bell);
}

// Ctrl+Z in a shell with job control: the shell's prompt comes back, and fg
// brings the program back with its screen and the line typed so far.
TEST_F(KeysAndScreensTest, CtrlZSuspendsAndFgResumes) {
  SessionOptions options = quickSession();
  options.commandLine = "bash --norc --noprofile -i";
  TmuxSession session(options);
  // bash's own prompt, "bash-5.2$ " or the like.
  ASSERT_TRUE(waitForRowWith(session, "bash-"));
  session.typeText("'" + TmuxSession::programPath() + "'\r");
  ASSERT_TRUE(passTheTitle(session));
  session.sendKeys({"1"});
  ASSERT_TRUE(waitForNamePrompt(session, kMakePrompt));
  session.typeText("AB");
  ASSERT_TRUE(waitForNamePrompt(session, std::string(kMakePrompt) + "AB"));
  session.sendKeys({"C-z"});
  ASSERT_TRUE(waitForRowWith(session, "Stopped"));
  EXPECT_TRUE(session.waitForPaneFormat("#{alternate_on}", "0"));
  session.typeText("fg\r");
  ASSERT_TRUE(waitForNamePrompt(session, std::string(kMakePrompt) + "AB"));
  enterLine(session, "C");
  EXPECT_TRUE(session.waitForText(12, 2, countQuestion("ABC.FIL")));
}

}  // namespace
}  // namespace klovix::e2e
