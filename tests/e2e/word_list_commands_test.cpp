/*
 * Drives the built program in a tmux pane through one list's life, checking both the screen and
 * the files left on disk. The steps share one session and build on each other: the list made first
 * is the one later shown, printed and removed, so a failed wait ends the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "program_steps.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

// One word list through its whole life: made, listed, printed and deleted,
// each command back at the main menu before the next.
TEST(WordListCommandsTest, MakeListPrintAndDeleteAWordList) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(quickSession());
  ASSERT_TRUE(passTheTitle(session));

  ASSERT_TRUE(makeWordList(session, "week1", {"cat", "ice cream"}));
  // Words typed in lower case are stored in upper case, each quoted on its own CRLF line.
  EXPECT_TRUE(
      session.waitForFileContent(session.workDir() / "WEEK1.FIL", "\"CAT\"\r\n\"ICE CREAM\"\r\n"));

  session.sendKeys({"2"});
  ASSERT_TRUE(waitForNamePrompt(session, "Enter NAME of File you want to ( LIST ) ? "));
  enterLine(session, "week1");
  // The end message comes after the entries, so once it shows, a single capture holds the whole
  // listing.
  ASSERT_TRUE(session.waitForText(7, 18, "End of FILE, Hit Key to Continue !"));
  const TerminalScreen listing = session.capture();
  EXPECT_EQ(listing.rowText(2), std::string(26, ' ') + "FILE -- WEEK1" + std::string(41, ' '));
  EXPECT_EQ(listing.rowText(4), std::string(80, '-'));
  EXPECT_EQ(listing.text(5, 1, 14), "  1 ) CAT     ");
  // Six characters of numbering plus nine of "ICE CREAM" make 15, one more than a 14-column zone.
  EXPECT_EQ(listing.text(5, 15, 16), "  2 ) ICE CREAM ");
  session.sendKeys({"x"});
  ASSERT_TRUE(waitForMainMenu(session));

  session.sendKeys({"3"});
  ASSERT_TRUE(waitForNamePrompt(session, "Enter NAME of File you want to ( PRINT ) ? "));
  enterLine(session, "week1");
  ASSERT_TRUE(waitForMainMenu(session));
  // Each entry runs on to the start of the next 14-column print zone.
  const std::string printout = "\r\n" + std::string(29, ' ') + "FILE -- WEEK1\r\n" + "\r\n" +
                               std::string(79, '-') + "\r\n" + "  1 ) CAT" + std::string(5, ' ') +
                               "  2 ) ICE CREAM" + std::string(13, ' ') + "\r\n" + "\r\n";
  EXPECT_TRUE(session.waitForFileContent(session.printerFile(), printout));

  session.sendKeys({"4"});
  ASSERT_TRUE(waitForNamePrompt(session, "Enter NAME of File you want to ( DELETE ) ? "));
  enterLine(session, "week1");
  ASSERT_TRUE(waitForMainMenu(session));
  // This looks only once, so the menu must be back first.
  EXPECT_FALSE(std::filesystem::exists(session.workDir() / "WEEK1.FIL"));

  session.sendKeys({"0"});
  // A timeout yields no status, which also differs from 0 and fails.
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace klovix::e2e
