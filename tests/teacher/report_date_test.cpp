/*
 * Checks that only MM-DD-YYYY text naming a day that exists is parsed, and that days count from
 * 01-01-1970 as 0, negative before it.
 */
#include "teacher/rows/report_date.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

// 2000 is a leap year and 1900 is not, so 02-29-2000 is day 11016, one before 03-01-2000.
TEST(ReportDate, RealDatesOnlyAndTheirDayNumbers) {
  struct Case {
    const char* text;
    std::optional<long> day;  // nothing: not a real date
  } const cases[] = {
      {"01-01-1970", 0},
      {"12-31-1969", -1},
      {"03-14-1994", 8838},
      {"02-29-1996", 9555},
      {"02-29-2000", 11016},
      {"03-01-2000", 11017},
      {"02-29-1900", std::nullopt},
      {"13-01-1994", std::nullopt},
      {"04-31-1994", std::nullopt},
      {"3-14-1994", std::nullopt},
      {"03/14/1994", std::nullopt},
      {"03-14-94", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<ReportDate> date = parseReportDate(c.text);
    // Stops before *c.day is read without a value.
    ASSERT_EQ(date.has_value(), c.day.has_value());
    if (date) {
      EXPECT_EQ(dayNumber(*date), *c.day);
    }
  }
  EXPECT_EQ(isoDate(*parseReportDate("03-14-1994")), "1994-03-14");
}

}  // namespace
}  // namespace klovix
