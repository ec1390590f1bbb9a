/*
 * Checks how the text of a time scale becomes a number, looking at the scale and the complaint
 * together: a null value quietly gives 1, while a refused one gives 1 and is quoted in the
 * problem.
 */
#include "shell/time_scale_setting.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

TEST(TimeScaleSetting, TakesANumberOfZeroOrMore) {
  const struct {
    const char* value;
    double scale;
  } cases[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"0.25", 0.25}, {"2e2", 200}};
  for (const auto& c : cases) {
    const TimeScaleSetting setting = parseTimeScale(c.value);
    EXPECT_EQ(setting.scale, c.scale) << (c.value ? c.value : "unset");
    EXPECT_EQ(setting.problem, "") << (c.value ? c.value : "unset");
  }
}

TEST(TimeScaleSetting, AnythingElseIsReportedAndGivesOne) {
  // `strtod` alone would take " 2", "+2", "nan", "inf" and "0x10", so the parser must be stricter.
  // "1e9" is refused for its size, as "2e2" shows that exponents are allowed.
  for (const char* value : {"-1", "abc", "", "1e9x", " 2", "+2", "nan", "inf", "1e9", "0x10"}) {
    const TimeScaleSetting setting = parseTimeScale(value);
    EXPECT_EQ(setting.scale, 1) << value;
    EXPECT_EQ(setting.problem, std::string("KLOVIX_TIME_SCALE: \"") + value +
                                   "\" is not a number of 0 or more, using 1");
  }
}

}  // namespace
}  // namespace klovix
