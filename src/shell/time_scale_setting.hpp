#pragma once

#include <string>

namespace klovix {

// KLOVIX_TIME_SCALE: how much faster (below 1) or slower the program's
// pauses run, for tests and demonstrations.
struct TimeScaleSetting {
  double scale = 1.0;
  std::string problem;  // what was wrong with the value, which then gives 1
};

// Reads the setting's value (nullptr when unset): a number of 0 or more.
TimeScaleSetting parseTimeScale(const char* value);

}  // namespace klovix
