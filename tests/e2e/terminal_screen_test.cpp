#include "terminal_screen.hpp"

#include <gtest/gtest.h>

namespace klovix::e2e {
namespace {

// The parser is what every screen check rests on: colours must carry on
// across cells and rows the way tmux leaves them out.
TEST(TerminalScreenTest, ColoursCarryAcrossCellsAndRows) {
  const TerminalScreen s = TerminalScreen::fromCapture(
      "\033[34m\033[40mab\033[1;5m\xe2\x98\xba\n"
      "c\033[0m\033[38;5;9m\033[48:5:4md\n",
      2, 4);
  EXPECT_EQ(s.rowText(1), "ab\xe2\x98\xba ");
  EXPECT_EQ(s.rowText(2), "cd  ");
  EXPECT_EQ(s.foreground(1, 1), 1);
  EXPECT_EQ(s.background(1, 1), 0);
  EXPECT_EQ(s.foreground(1, 3), 1 + 8 + 16);  // bold and blinking blue
  EXPECT_EQ(s.foreground(2, 1), 1 + 8 + 16);
  EXPECT_EQ(s.foreground(2, 2), 12);  // bright red
  EXPECT_EQ(s.background(2, 2), 1);
  EXPECT_EQ(s.foreground(2, 3), -1);  // never written
}

}  // namespace
}  // namespace klovix::e2e
