#include "teacher/renderers/svg_chart.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace klovix {
namespace {

ReportRecord test(const std::string& date, float score) {
  return {date, "C ", score, 10, 20, 21, 1, "WEEK1.FIL"};
}

// The values of attribute `name` of each `element` of the chart, in order.
std::vector<double> attributes(const std::string& svg, const std::string& element,
                               const std::string& name) {
  std::vector<double> values;
  const std::regex pattern("<" + element + "[^>]* " + name + "=\"([-0-9.]+)\"");
  for (std::sregex_iterator it(svg.begin(), svg.end(), pattern), end; it != end; ++it)
    values.push_back(std::stod((*it)[1]));
  return values;
}

// A year of tests with three on one day and a score of 0, so the chart runs
// from 0 to 100 and every band is there, some of them only 3 points high.
TEST(SvgChart, SameDayTestsSitApartAndEveryBandAndDateIsReadable) {
  std::vector<ReportRecord> records = {test("09-01-1994", 70)};
  for (int i = 0; i < 3; ++i) records.push_back(test("09-02-1994", 80.0f + static_cast<float>(i)));
  for (int month = 10; month <= 12; ++month)
    records.push_back(test(std::to_string(month) + "-15-1994", 0));
  for (int month = 1; month <= 6; ++month)
    records.push_back(test("0" + std::to_string(month) + "-15-1995", 99));
  const std::string svg = svgChart(records, "chart");

  const std::vector<double> xs = attributes(svg, "circle", "cx");
  ASSERT_EQ(xs.size(), records.size());
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_GE(xs[i] - xs[i - 1], 7.9) << i;

  // Thirteen bands, thirteen labels, none on another.
  EXPECT_EQ(attributes(svg, "rect", "height").size(), 13u + 1);
  std::vector<double> bands;
  const std::regex band("<text class=\"band\" x=\"[-0-9.]+\" y=\"([-0-9.]+)\">([A-F][+-]?)</text>");
  std::vector<std::string> grades;
  for (std::sregex_iterator it(svg.begin(), svg.end(), band), end; it != end; ++it) {
    bands.push_back(std::stod((*it)[1]));
    grades.push_back((*it)[2]);
  }
  EXPECT_EQ(grades, (std::vector<std::string>{"A+", "A", "A-", "B+", "B", "B-", "C+", "C", "C-",
                                              "D+", "D", "D-", "F"}));
  for (std::size_t i = 1; i < bands.size(); ++i) EXPECT_GE(bands[i] - bands[i - 1], 8.9) << i;

  // Dates under the tests, more than the first and the last, never touching.
  const std::regex date(
      "<text class=\"axis\" x=\"([-0-9.]+)\" y=\"[-0-9.]+\" text-anchor=\"("
      "start|middle|end)\">([0-9-]{10})</text>");
  std::vector<double> lefts, rights;
  for (std::sregex_iterator it(svg.begin(), svg.end(), date), end; it != end; ++it) {
    const double x = std::stod((*it)[1]);
    const std::string anchor = (*it)[2];
    const double left = anchor == "start" ? x : anchor == "middle" ? x - 31 : x - 62;
    lefts.push_back(left);
    rights.push_back(left + 62);
  }
  EXPECT_GT(lefts.size(), 2u);
  for (std::size_t i = 1; i < lefts.size(); ++i) EXPECT_GT(lefts[i], rights[i - 1]) << i;
}

}  // namespace
}  // namespace klovix
