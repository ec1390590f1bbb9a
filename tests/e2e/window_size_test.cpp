#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

const std::string kNotice = "Please make the window at least 80 x 25";

// While the window is too small the program is held: a notice stands in for
// its screen, and keys typed meanwhile reach it once the window is large
// enough again.
TEST(WindowSizeTest, SmallWindowHoldsTheProgramAndKeepsItsKeys) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SessionOptions small;
  small.cols = 60;
  small.rows = 20;
  TmuxSession session(small);
  ASSERT_TRUE(session.waitForText(1, 1, kNotice));

  session.resize(80, 25);
  ASSERT_TRUE(session.waitForText(21, 37, "Ver. - 1.0"));

  session.resize(79, 25);
  ASSERT_TRUE(session.waitForText(1, 1, kNotice));
  session.typeText("x");
  EXPECT_FALSE(session.waitForExit(std::chrono::milliseconds(300)))
      << "the key reached a held program";

  session.resize(100, 30);
  EXPECT_EQ(session.waitForExit(), 0);
}

}  // namespace
}  // namespace klovix::e2e
