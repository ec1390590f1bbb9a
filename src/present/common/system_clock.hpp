#pragma once

#include "console/display.hpp"

namespace klovix {

// The system's local date and time of day.
class SystemClock : public WallClock {
 public:
  LocalTime localTime() override;
};

}  // namespace klovix
