/*
 * Turns a LocalTime into fixed-layout date and time texts, using remainders to bound the fields.
 */
#include "console/clock_text.hpp"

#include <cmath>
#include <cstdio>

namespace klovix {

std::string dateText(const LocalTime& t) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month % 100, t.day % 100, t.year % 10000);
  return buf;
}

std::string timeText(const LocalTime& t) {
  // Rounding before the split turns 10:59:59.6 into 39600 seconds, printed as 11:00:00.
  long total =
      static_cast<long>(t.hour) * 3600 + static_cast<long>(t.minute) * 60 + std::lround(t.second);
  total %= 24L * 3600;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

}  // namespace klovix
