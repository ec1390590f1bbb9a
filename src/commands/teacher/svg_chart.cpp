/*
 * Draws one student's scores over time as an SVG element with its own title. svgChart takes the
 * points and ranges from chartData, maps days and scores to drawing units with two local scales,
 * and appends the markup piece by piece to one string. SVG paints in document order, so the grade
 * bands come first, then the frame, the line and the dots. Coordinates go through number, and text
 * taken from the title and the dots' records through markupEscaped.
 */
#include "commands/teacher/svg_chart.hpp"

#include <cmath>
#include <cstdio>

#include "classfiles/grade_table.hpp"
#include "commands/teacher/chart_points.hpp"
#include "commands/teacher/output_style.hpp"
#include "console/number_form.hpp"

namespace klovix {
namespace {

constexpr double kWidth = 640, kHeight = 260;
constexpr double kLeft = 44, kRight = 40, kTop = 12, kBottom = 34;
// The margins leave a plot of 556 by 214 units: 640 - 44 - 40 across and 260 - 12 - 34 down.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;

// One decimal, as "%.1f" writes it, without the cost of printf: a page may
// hold a hundred thousand points.
std::string number(double value) {
  // Written as a negated comparison so that NaN, which fails every comparison, also becomes 0. The
  // bound keeps ten times the value within the range of long long.
  if (!(std::fabs(value) < 1e15)) value = 0;
  const long long tenths = std::llround(value * 10);
  // The sign is kept apart from the digits: -0.5 is -5 tenths, and -5 / 10 would give 0 and lose
  // the minus. 12.34 becomes 123 tenths and then "12.3".
  const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths)
                                                  : static_cast<unsigned long long>(tenths);
  std::string text = (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + ".";
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

// Light shades by letter; the + band a little stronger, the - band lighter.
std::string_view bandFill(std::string_view grade) {
  // front() needs a grade that is not empty.
  switch (grade.front()) {
    case 'A': return "#d9f2d9";
    case 'B': return "#dde8f8";
    case 'C': return "#fbf1cc";
    case 'D': return "#fbe1cc";
    default: return "#f6d5d5";
  }
}

std::string_view bandOpacity(std::string_view grade) {
  // Reads the second character, so the grade must have at least two; anything but + or - there
  // gets the middle strength.
  return grade[1] == '+' ? "1" : grade[1] == '-' ? "0.55" : "0.78";
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

// Apostrophes are left as they are, so an attribute that holds the result must be in double
// quotes.
std::string markupEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string svgChart(const std::vector<ReportRecord>& records, std::string_view title) {
  const ChartData chart = chartData(records);
  const double low = chart.lowestScore;
  // SVG's y grows downwards, so 100 lies at the top, 12, and the lowest score at 226. With a
  // lowest score of 50, a score of 75 lies at 12 + 25 / 50 * 214 = 119. Both scales divide by
  // their range, which therefore must not be zero.
  const auto yOf = [&](double score) { return kTop + (100 - score) / (100 - low) * kPlotHeight; };
  const auto xOf = [&](double day) {
    return kLeft + (day - chart.firstDay) / (chart.lastDay - chart.firstDay) * kPlotWidth;
  };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 " +
                    number(kWidth) + " " + number(kHeight) + "\" role=\"img\">\n<title>" +
                    markupEscaped(title) + "</title>\n";
  // A band covers its whole scores from the lowest to one above the highest.
  for (const GradeBand& band : gradeBands()) {
    if (band.highestScore < low) continue;
    // A band of 80 to 89 is drawn from 80 to 90, so it meets the next one without a gap. The cap
    // at 100 and the floor at `low` keep the bands inside the frame.
    const double top = yOf(std::min(100.0, band.highestScore + 1.0));
    const double bottom = yOf(std::max(low, static_cast<double>(band.lowestScore)));
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
           number(kPlotWidth) + "\" height=\"" + number(bottom - top) + "\" fill=\"" +
           std::string(bandFill(band.grade)) + "\" fill-opacity=\"" +
           std::string(bandOpacity(band.grade)) + "\"><title>" + trimmed(std::string(band.grade)) +
           ": " + std::to_string(band.lowestScore) + " to " + std::to_string(band.highestScore) +
           "</title></rect>\n";
    // A lower band has no room for its letter beside it; its grade can still be read from the
    // title.
    if (bottom - top >= 9) {
      svg += "<text class=\"band\" x=\"" + number(kLeft + kPlotWidth + 4) + "\" y=\"" +
             number((top + bottom) / 2 + 3.5) + "\">" +
             markupEscaped(trimmed(std::string(band.grade))) + "</text>\n";
    }
  }
  // Labels go up in tens from the lowest score, so 100 gets one only when that lowest score is a
  // multiple of ten.
  for (int score = chart.lowestScore; score <= 100; score += 10) {
    svg += "<text class=\"axis\" x=\"" + number(kLeft - 6) + "\" y=\"" + number(yOf(score) + 3.5) +
           "\" text-anchor=\"end\">" + std::to_string(score) + "</text>\n";
  }
  svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(kTop) + "\" width=\"" +
         number(kPlotWidth) + "\" height=\"" + number(kPlotHeight) +
         "\" fill=\"none\" stroke=\"#888888\" stroke-width=\"0.8\"/>\n";
  // Must return here, since front() and back() below need at least one point. The bands and the
  // axis are still drawn.
  if (chart.points.empty()) {
    svg += "<text class=\"axis\" x=\"" + number(kLeft + kPlotWidth / 2) + "\" y=\"" +
           number(kTop + kPlotHeight / 2) + "\" text-anchor=\"middle\">no dated tests</text>\n";
    return svg + "</svg>\n";
  }

  std::string path;
  for (const ChartPoint& p : chart.points) {
    // Points are parted by blanks, as in "44.0,12.0 600.0,119.0".
    path += (path.empty() ? "" : " ") + number(xOf(p.day)) + "," + number(yOf(p.score));
  }
  svg += "<polyline points=\"" + path + "\" fill=\"none\" stroke=\"" +
         std::string(kChartLineColour) +
         "\" stroke-width=\"3\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
  for (const ChartPoint& p : chart.points) {
    const ReportRecord& r = *p.record;
    // The record's text is in the console's code page, so it is made UTF-8 before it is escaped.
    svg += "<circle cx=\"" + number(xOf(p.day)) + "\" cy=\"" + number(yOf(p.score)) +
           "\" r=\"4.5\" fill=\"" + std::string(kChartLineColour) + "\"><title>" +
           markupEscaped(utf8FromConsole(r.date) + "  " + utf8FromConsole(r.wordListFile) + "  " +
                         writeForm(r.score) + " %  " + trimmed(utf8FromConsole(r.grade))) +
           "</title></circle>\n";
  }
  const std::string first = chart.points.front().record->date;
  const std::string last = chart.points.back().record->date;
  const double axisY = kTop + kPlotHeight + 18;
  svg += "<text class=\"axis\" x=\"" + number(kLeft) + "\" y=\"" + number(axisY) + "\">" + first +
         "</text>\n";
  // When the first and last dates are the same, one label is enough.
  if (last != first) {
    svg += "<text class=\"axis\" x=\"" + number(kLeft + kPlotWidth) + "\" y=\"" + number(axisY) +
           "\" text-anchor=\"end\">" + last + "</text>\n";
  }
  return svg + "</svg>\n";
}

}  // namespace klovix
