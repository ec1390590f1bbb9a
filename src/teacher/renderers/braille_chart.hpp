#pragma once

#include <string>
#include <vector>

#include "teacher/cli/output_style.hpp"
#include "teacher/renderers/chart_points.hpp"

namespace klovix {

// The chart as lines of text for a terminal: the scores on the left, a line
// through the tests in braille dots (ASCII asterisks where the locale shows no
// braille), the first and last date below. Nothing for a chart with no point.
std::vector<std::string> brailleChartLines(const ChartData& chart, const OutputStyle& style);

}  // namespace klovix
