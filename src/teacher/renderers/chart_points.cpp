/*
 * Turns report records into chart points by sorting those with a real date by day and counting the
 * others. Tests of one day are spread over that day, then the ends of both axes are set from the
 * points.
 */
#include "teacher/renderers/chart_points.hpp"

#include <algorithm>
#include <cmath>

#include "teacher/rows/report_date.hpp"

namespace klovix {

ChartData chartData(const std::vector<ReportRecord>& records) {
  ChartData chart;
  struct Dated {
    long day;
    const ReportRecord* record;
  };
  std::vector<Dated> dated;
  for (const ReportRecord& r : records) {
    if (const auto date = parseReportDate(r.date)) {
      // The point keeps the record's address, so the caller's vector must not grow or move its
      // elements while the chart is in use.
      dated.push_back({dayNumber(*date), &r});
    } else {
      ++chart.undated;
    }
  }
  std::stable_sort(dated.begin(), dated.end(),
                   [](const Dated& a, const Dated& b) { return a.day < b.day; });
  float lowest = 100;
  for (std::size_t i = 0; i < dated.size();) {
    std::size_t sameDay = i;
    while (sameDay < dated.size() && dated[sameDay].day == dated[i].day) ++sameDay;
    const std::size_t count = sameDay - i;
    for (std::size_t k = 0; k < count; ++k) {
      const ReportRecord* r = dated[i + k].record;
      const float score = std::clamp(r->score, 0.0f, 100.0f);
      lowest = std::min(lowest, score);
      // Three tests on day 100 get 100, 100.33 and 100.67, so they stay apart and before day 101.
      chart.points.push_back(
          {static_cast<double>(dated[i].day) + static_cast<double>(k) / static_cast<double>(count),
           score, r});
    }
    i = sameDay;
  }
  if (!chart.points.empty()) {
    chart.firstDay = chart.points.front().day;
    chart.lastDay = std::max(chart.points.back().day, chart.firstDay + 1);
  }
  // A lowest score of 45 gives 40, while 73 gives 70 and is then lowered to 60. Without points the
  // result is 60 as well.
  chart.lowestScore = std::min(60, static_cast<int>(std::floor(lowest / 10)) * 10);
  return chart;
}

std::string undatedNote(std::size_t undated) {
  return undated == 1
             ? "1 test has no real date and is not on the chart."
             : std::to_string(undated) + " tests have no real date and are not on the chart.";
}

}  // namespace klovix
