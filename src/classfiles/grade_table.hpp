#pragma once

#include <span>
#include <string_view>

namespace klovix {

// One band of the grade table, in whole scores.
struct GradeBand {
  std::string_view grade;  // two characters, e.g. "A+" or "A "
  int lowestScore;
  int highestScore;
};

// The thirteen bands from "A+" (98 to 100) down to "F " (0 to 64).
std::span<const GradeBand> gradeBands();

// The grade of a score: the bands are tested in order, each on its own, so a
// whole-number score matches exactly one.
std::string_view gradeFor(float score);

}  // namespace klovix
