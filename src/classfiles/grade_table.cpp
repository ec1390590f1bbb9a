#include "classfiles/grade_table.hpp"

#include <array>

namespace klovix {
namespace {

struct BandTest {
  float above;  // the score must be greater than this ...
  float below;  // ... and less than this
  std::string_view grade;
};

// After "A+" for 98 or more, tested in order; below them all is "F ".
constexpr std::array<BandTest, 11> kBandTests = {{
    {94, 98, "A "},
    {91, 95, "A-"},
    {88, 92, "B+"},
    {85, 89, "B "},
    {82, 86, "B-"},
    {79, 83, "C+"},
    {76, 80, "C "},
    {73, 77, "C-"},
    {70, 74, "D+"},
    {67, 71, "D "},
    {64, 68, "D-"},
}};

constexpr std::array<GradeBand, 13> kBands = [] {
  std::array<GradeBand, 13> bands{};
  bands[0] = {"A+", 98, 100};
  for (std::size_t i = 0; i < kBandTests.size(); ++i) {
    const BandTest& t = kBandTests[i];
    bands[i + 1] = {t.grade, static_cast<int>(t.above) + 1, static_cast<int>(t.below) - 1};
  }
  bands[12] = {"F ", 0, 64};
  return bands;
}();

}  // namespace

std::span<const GradeBand> gradeBands() { return kBands; }

std::string_view gradeFor(float score) {
  if (score >= 98) return "A+";
  for (const BandTest& band : kBandTests) {
    if (score > band.above && score < band.below) return band.grade;
  }
  return "F ";
}

}  // namespace klovix
