#include "teacher/renderers/svg_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "classfiles/grade_table.hpp"
#include "console/number_form.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/renderers/chart_points.hpp"

namespace klovix {
namespace {

constexpr double kWidth = 640, kHeight = 260;
constexpr double kLeft = 44, kRight = 40, kTop = 12, kBottom = 34;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr double kBandLabelGap = 9;  // between the baselines of two band labels
constexpr double kPointGap = 8;      // the least room between two tests across
constexpr double kDateWidth = 62;    // of "mm-dd-yyyy" at the axis's size
constexpr double kDateSpace = 12;    // between two dates

// One decimal, as "%.1f" writes it, without the cost of printf: a page may
// hold a hundred thousand points.
std::string number(double value) {
  if (!(std::fabs(value) < 1e15)) value = 0;
  const long long tenths = std::llround(value * 10);
  const unsigned long long magnitude = tenths < 0 ? 0ULL - static_cast<unsigned long long>(tenths)
                                                  : static_cast<unsigned long long>(tenths);
  std::string text = (tenths < 0 ? "-" : "") + std::to_string(magnitude / 10) + ".";
  text += static_cast<char>('0' + magnitude % 10);
  return text;
}

// Light shades by letter; the + band a little stronger, the - band lighter.
std::string_view bandFill(std::string_view grade) {
  switch (grade.front()) {
    case 'A': return "#d9f2d9";
    case 'B': return "#dde8f8";
    case 'C': return "#fbf1cc";
    case 'D': return "#fbe1cc";
    default: return "#f6d5d5";
  }
}

std::string_view bandOpacity(std::string_view grade) {
  return grade[1] == '+' ? "1" : grade[1] == '-' ? "0.55" : "0.78";
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Where the points stand across: by date, but never closer than a few
// pixels, so tests of one day sit apart; squeezed back into the chart when
// that pushed the last one out.
template <typename XOf>
std::vector<double> pointPositions(const ChartData& chart, XOf xOf) {
  std::vector<double> xs;
  const std::size_t n = chart.points.size();
  const double gap = n > 1 ? std::min(kPointGap, kPlotWidth / static_cast<double>(n - 1)) : 0;
  for (const ChartPoint& p : chart.points) {
    xs.push_back(xs.empty() ? xOf(p.day) : std::max(xOf(p.day), xs.back() + gap));
  }
  const double right = kLeft + kPlotWidth;
  if (!xs.empty() && xs.back() > right) {
    const double scale = (right - xs.front()) / (xs.back() - xs.front());
    for (double& x : xs) x = xs.front() + (x - xs.front()) * scale;
    xs.back() = right;
  }
  return xs;
}

// The dates under the chart: the first and the last test's, and between them
// as many others as fit without touching, each under its test.
std::string dateAxis(const ChartData& chart, const std::vector<double>& xs) {
  const double axisY = kTop + kPlotHeight + 18;
  const auto label = [&](double x, const std::string& date, std::string_view anchor) {
    return "<text class=\"axis\" x=\"" + number(x) + "\" y=\"" + number(axisY) +
           "\" text-anchor=\"" + std::string(anchor) + "\">" + markupEscaped(date) + "</text>\n";
  };
  const std::string& first = chart.points.front().record->date;
  const std::string& last = chart.points.back().record->date;
  std::string svg = label(xs.front(), first, "start");
  if (last == first) return svg;
  double freeFrom = xs.front() + kDateWidth + kDateSpace;
  const double freeTo = xs.back() - kDateWidth - kDateSpace;
  const std::string* shown = &first;
  for (std::size_t i = 1; i + 1 < xs.size(); ++i) {
    const std::string& date = chart.points[i].record->date;
    if (date == *shown || date == last) continue;
    if (xs[i] - kDateWidth / 2 < freeFrom || xs[i] + kDateWidth / 2 > freeTo) continue;
    svg += label(xs[i], date, "middle");
    freeFrom = xs[i] + kDateWidth / 2 + kDateSpace;
    shown = &date;
  }
  return svg + label(xs.back(), last, "end");
}

}  // namespace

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
  const auto yOf = [&](double score) { return kTop + (100 - score) / (100 - low) * kPlotHeight; };
  const auto xOf = [&](double day) {
    return kLeft + (day - chart.firstDay) / (chart.lastDay - chart.firstDay) * kPlotWidth;
  };

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"chart\" viewBox=\"0 0 " +
                    number(kWidth) + " " + number(kHeight) + "\" role=\"img\">\n<title>" +
                    markupEscaped(title) + "</title>\n";
  // A band covers its whole scores from the lowest to one above the highest.
  struct BandLabel {
    double y;
    std::string text;
  };
  std::vector<BandLabel> labels;
  for (const GradeBand& band : gradeBands()) {
    if (band.highestScore < low) continue;
    const double top = yOf(std::min(100.0, band.highestScore + 1.0));
    const double bottom = yOf(std::max(low, static_cast<double>(band.lowestScore)));
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
           number(kPlotWidth) + "\" height=\"" + number(bottom - top) + "\" fill=\"" +
           std::string(bandFill(band.grade)) + "\" fill-opacity=\"" +
           std::string(bandOpacity(band.grade)) + "\"><title>" + trimmed(std::string(band.grade)) +
           ": " + std::to_string(band.lowestScore) + " to " + std::to_string(band.highestScore) +
           "</title></rect>\n";
    labels.push_back({(top + bottom) / 2 + 3.5, trimmed(std::string(band.grade))});
  }
  // Every band keeps its label: labels of thin bands move apart, down from
  // the top, then up from the bottom where they would run off the chart.
  for (std::size_t i = 1; i < labels.size(); ++i)
    labels[i].y = std::max(labels[i].y, labels[i - 1].y + kBandLabelGap);
  const double lowestLabel = kTop + kPlotHeight + 3;
  if (!labels.empty()) labels.back().y = std::min(labels.back().y, lowestLabel);
  for (std::size_t i = labels.size(); i-- > 1;)
    labels[i - 1].y = std::min(labels[i - 1].y, labels[i].y - kBandLabelGap);
  for (const BandLabel& label : labels) {
    svg += "<text class=\"band\" x=\"" + number(kLeft + kPlotWidth + 4) + "\" y=\"" +
           number(label.y) + "\">" + markupEscaped(label.text) + "</text>\n";
  }
  for (int score = chart.lowestScore; score <= 100; score += 10) {
    svg += "<text class=\"axis\" x=\"" + number(kLeft - 6) + "\" y=\"" + number(yOf(score) + 3.5) +
           "\" text-anchor=\"end\">" + std::to_string(score) + "</text>\n";
  }
  svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(kTop) + "\" width=\"" +
         number(kPlotWidth) + "\" height=\"" + number(kPlotHeight) +
         "\" fill=\"none\" stroke=\"#888888\" stroke-width=\"0.8\"/>\n";
  if (chart.points.empty()) {
    svg += "<text class=\"axis\" x=\"" + number(kLeft + kPlotWidth / 2) + "\" y=\"" +
           number(kTop + kPlotHeight / 2) + "\" text-anchor=\"middle\">no dated tests</text>\n";
    return svg + "</svg>\n";
  }

  const std::vector<double> xs = pointPositions(chart, xOf);
  std::string path;
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    path += (path.empty() ? "" : " ") + number(xs[i]) + "," + number(yOf(chart.points[i].score));
  }
  svg += "<polyline points=\"" + path + "\" fill=\"none\" stroke=\"" +
         std::string(kChartLineColour) +
         "\" stroke-width=\"3\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    const ChartPoint& p = chart.points[i];
    const ReportRecord& r = *p.record;
    svg += "<circle cx=\"" + number(xs[i]) + "\" cy=\"" + number(yOf(p.score)) +
           "\" r=\"4.5\" fill=\"" + std::string(kChartLineColour) + "\"><title>" +
           markupEscaped(utf8FromConsole(r.date) + "  " + utf8FromConsole(r.wordListFile) + "  " +
                         writeForm(r.score) + " %  " + trimmed(utf8FromConsole(r.grade))) +
           "</title></circle>\n";
  }
  svg += dateAxis(chart, xs);
  return svg + "</svg>\n";
}

}  // namespace klovix
