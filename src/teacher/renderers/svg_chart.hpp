#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "classfiles/report_file.hpp"

namespace klovix {

// The colour of the chart's line, which nothing else on a page uses.
inline constexpr std::string_view kChartLineColour = "#1f4fd1";

// An SVG line chart of score by test date: the grade bands shaded behind it,
// a dot per test whose tooltip names the date, the list, the score and the
// grade. Self-contained markup, well-formed as XML.
std::string svgChart(const std::vector<ReportRecord>& records, std::string_view title);

// `text` (UTF-8) with & < > " escaped for markup.
std::string markupEscaped(std::string_view text);

}  // namespace klovix
