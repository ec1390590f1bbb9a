#pragma once

#include <string>
#include <vector>

#include "classfiles/report_file.hpp"

namespace klovix {

// One test on a chart of score by date.
struct ChartPoint {
  double day = 0;   // days since 1970; tests of one day share it in equal parts
  float score = 0;  // 0 to 100
  const ReportRecord* record = nullptr;
};

struct ChartData {
  std::vector<ChartPoint> points;  // by date, tests of one day in file order
  double firstDay = 0;
  double lastDay = 0;       // greater than firstDay, also for a single day
  int lowestScore = 0;      // the bottom of the score axis: a multiple of 10, 60 at most
  std::size_t undated = 0;  // records left off for a date that is not a real one
};

// The chart of `records`, which must outlive it.
ChartData chartData(const std::vector<ReportRecord>& records);

// The line under a chart that leaves `undated` tests off.
std::string undatedNote(std::size_t undated);

}  // namespace klovix
