#pragma once

#include <string>

#include "console/display.hpp"

namespace klovix {

// "mm-dd-yyyy".
std::string dateText(const LocalTime& t);
// "hh:mm:ss", 24-hour, the seconds rounded to the nearest second with the
// carry passed on to the minutes and hours (23:59:59.5 gives 00:00:00).
std::string timeText(const LocalTime& t);

}  // namespace klovix
