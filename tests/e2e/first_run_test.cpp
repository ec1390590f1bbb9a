/*
 * Drives the program through its first start in a tmux session: title, speed question, main menu
 * and exit. Between the keys it compares texts and colours at fixed screen positions, and it reads
 * the speed file before and after the answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "program_steps.hpp"
#include "screen_assertions.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

// The first start in an empty directory asks for the speed, keeps the answer
// in the speed file and shows it on the main menu.
TEST(FirstRunTest, SpeedMenuWritesTheSpeedFileAndTheMenuShowsIt) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session;
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));
  session.sendKeys({"x"});

  ASSERT_TRUE(session.waitForText(22, 15, "Enter Speed of Computer  (1 - 7) ?"));
  const TerminalScreen speedMenu = session.capture();
  EXPECT_EQ(speedMenu.text(13, 34, 11), "5 -- 33 MHZ");
  // The prompt's 33 cells run from column 15 to 47; the question mark at column 48 has its own
  // colour and is checked separately.
  EXPECT_TRUE(coloursAre(speedMenu, 22, 15, 33, 1, 0));
  EXPECT_TRUE(coloursAre(speedMenu, 22, 48, 1, 18, 0));
  // Showing the question must not create the file; it appears after an answer.
  EXPECT_FALSE(session.readWorkFile(kSpeedFileName).has_value());

  // The date is taken before and after the menu appears, because midnight may pass between the
  // two; either one is accepted.
  const std::string dateBefore = todaysDate();
  session.sendKeys({"5"});
  ASSERT_TRUE(waitForMainMenu(session));
  const std::string dateAfter = todaysDate();
  const TerminalScreen menu = session.capture();
  const std::string date = menu.text(8, 5, 10);
  EXPECT_TRUE(date == dateBefore || date == dateAfter) << "the menu shows the date " << date;
  EXPECT_EQ(menu.text(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(menu.text(8, 63, 8), "Speed = ");
  EXPECT_EQ(menu.text(8, 71, 7), "33 MHZ ");
  EXPECT_TRUE(coloursAre(menu, 8, 63, 8, 2, 0));
  EXPECT_TRUE(coloursAre(menu, 8, 71, 6, 12, 0));
  EXPECT_EQ(menu.text(23, 54, 1), "?");
  EXPECT_TRUE(coloursAre(menu, 23, 54, 1, 18, 0));
  // The file holds the speed behind the choice, 33, and not the key 5 that was typed.
  EXPECT_EQ(session.readWorkFile(kSpeedFileName), "33\r\n");

  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace klovix::e2e
