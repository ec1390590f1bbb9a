/*
 * Pins the random generator to exact states and results, and the clock texts to exact strings. The
 * generator tests read state() around seed() and next(), since both change the one state that
 * later numbers follow from.
 */
#include <gtest/gtest.h>

#include "console/clock_text.hpp"
#include "console/random_generator.hpp"

namespace klovix {
namespace {

TEST(RandomGenerator, SeedingAndNextFollowTheGeneratorBitForBit) {
  RandomGenerator random;
  EXPECT_EQ(random.state(), 327680u);
  random.seed(709);
  EXPECT_EQ(random.state(), 6850048u);
  // The result is the new state divided by 2^24. A 24-bit integer fits a float exactly, so plain
  // equality is right here.
  EXPECT_EQ(random.next(), 2231491.0f / 16777216.0f);
  EXPECT_EQ(random.state(), 2231491u);
}

TEST(RandomGenerator, SeedingKeepsTheLowByte) {
  RandomGenerator random;
  // The starting state 327680 is 0x050000, whose low byte is zero; stepping first moves away from
  // it before the byte is compared.
  random.next();
  const std::uint32_t low = random.state() & 0xFF;
  random.seed(0);
  EXPECT_EQ(random.state(), low);
}

TEST(RandomGenerator, NumbersStayBelowOne) {
  RandomGenerator random;
  for (int i = 0; i < 100000; ++i) {
    const float r = random.next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

// Seconds round to the nearest whole and carry upwards: 59.5 at 09:59 gives 10:00:00. The date
// does not take part, so 23:59:59.7 becomes 00:00:00 under the same day.
TEST(ClockText, DateAndRoundedTime) {
  struct Case {
    LocalTime t;
    const char* date;
    const char* time;
  } const cases[] = {
      {{2026, 12, 22, 14, 7, 9.2}, "12-22-2026", "14:07:09"},
      {{2026, 1, 5, 9, 59, 59.4}, "01-05-2026", "09:59:59"},
      {{2026, 1, 5, 9, 59, 59.5}, "01-05-2026", "10:00:00"},
      {{2026, 1, 5, 23, 59, 59.7}, "01-05-2026", "00:00:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dateText(c.t), c.date);
    EXPECT_EQ(timeText(c.t), c.time);
  }
}

}  // namespace
}  // namespace klovix
