#include "present/common/system_clock.hpp"

#include <time.h>

namespace klovix {

LocalTime SystemClock::localTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  localtime_r(&now.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  // A leap second (tm_sec 60) is folded into the last second of its minute.
  const int second = parts.tm_sec < 60 ? parts.tm_sec : 59;
  t.second = second + static_cast<double>(now.tv_nsec) / 1e9;
  return t;
}

}  // namespace klovix
