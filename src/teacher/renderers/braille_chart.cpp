/*
 * Draws a score chart as text by plotting the tests on a grid of 120 by 32 dots and turning each
 * block of two by four dots into one character. brailleChartLines scales day and score to dot
 * positions, joins neighbouring tests with DotGrid::line, then reads the grid back cell by cell
 * through cellBits. It relies on chartData for points in date order, a last day after the first
 * and an axis that starts at 60 or lower, since it divides by both spans.
 */
#include "teacher/renderers/braille_chart.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/cp437.hpp"

namespace klovix {
namespace {

constexpr int kWidthCells = 60;
constexpr int kHeightCells = 8;
constexpr int kWidthDots = kWidthCells * 2;
constexpr int kHeightDots = kHeightCells * 4;

// A grid of dots, two across and four down to a braille cell.
class DotGrid {
 public:
  DotGrid() : dots_(static_cast<std::size_t>(kWidthDots) * kHeightDots, false) {}

  void set(int x, int y) {
    // Dots outside the grid are dropped, because the index y * kWidthDots + x would otherwise land
    // in another row or past the end.
    if (x >= 0 && x < kWidthDots && y >= 0 && y < kHeightDots) dots_[y * kWidthDots + x] = true;
  }
  void line(int x0, int y0, int x1, int y1) {
    // Bresenham's line in whole numbers, with dy kept negative so that one error term serves both
    // axes. From (0,0) to (3,1) it sets (0,0), (1,0), (2,1) and (3,1).
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    for (int err = dx + dy;;) {
      set(x0, y0);
      // The test follows set(), so the end point is drawn too and a line of no length still leaves
      // one dot.
      if (x0 == x1 && y0 == y1) return;
      // Both tests below must see the error as it was before either step, so it is taken once
      // here.
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x0 += sx;
      if (e2 <= dx) err += dx, y0 += sy;
    }
  }
  // The braille pattern bits of one cell: dots 1-3 and 7 down the left
  // column, 4-6 and 8 down the right.
  unsigned cellBits(int column, int row) const {
    // The bits do not run on row by row: the fourth row has 0x40 and 0x80. A cell with its top
    // left and bottom right dots set gives 0x81, the character U+2881.
    static constexpr unsigned kBits[4][2] = {
        {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    unsigned bits = 0;
    for (int dy = 0; dy < 4; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        if (dots_[(row * 4 + dy) * kWidthDots + column * 2 + dx]) bits |= kBits[dy][dx];
      }
    }
    return bits;
  }

 private:
  std::vector<bool> dots_;
};

std::string label(int score) {
  std::string text = std::to_string(score);
  // The score may have four characters at most, or the unsigned subtraction wraps. The label is
  // six columns wide, like the blank margin and the indent of the dates.
  return std::string(4 - text.size(), ' ') + text + " |";
}

}  // namespace

std::vector<std::string> brailleChartLines(const ChartData& chart, const OutputStyle& style) {
  if (chart.points.empty()) return {};
  DotGrid grid;
  const double span = chart.lastDay - chart.firstDay;
  const double range = 100.0 - chart.lowestScore;
  const auto xOf = [&](const ChartPoint& p) {
    // The last dot is number 119, hence the minus one. With days 100 to 110, day 105 gives 59.5
    // and so dot 60.
    return static_cast<int>(std::lround((p.day - chart.firstDay) / span * (kWidthDots - 1)));
  };
  const auto yOf = [&](const ChartPoint& p) {
    const double above = std::max(0.0, static_cast<double>(p.score) - chart.lowestScore);
    // Rows count downwards, so 100 lands on row 0 and the lowest score on row 31. On an axis from
    // 60, a score of 80 gives 15.5 and so row 16.
    return static_cast<int>(std::lround((1 - above / range) * (kHeightDots - 1)));
  };
  for (std::size_t i = 0; i < chart.points.size(); ++i) {
    const ChartPoint& p = chart.points[i];
    if (i == 0)
      grid.set(xOf(p), yOf(p));
    else
      grid.line(xOf(chart.points[i - 1]), yOf(chart.points[i - 1]), xOf(p), yOf(p));
  }

  const bool braille = style.glyphs == OutputStyle::Glyphs::Unicode;
  const bool colour = style.colour == OutputStyle::Colour::Yes;
  std::vector<std::string> lines;
  for (int row = 0; row < kHeightCells; ++row) {
    std::string line = row == 0                  ? label(100)
                       : row == kHeightCells - 1 ? label(chart.lowestScore)
                                                 : std::string(5, ' ') + "|";
    if (colour) line += "\x1b[32m";
    for (int column = 0; column < kWidthCells; ++column) {
      // A cell without dots becomes a plain blank in either glyph set, not the empty braille
      // pattern.
      const unsigned bits = grid.cellBits(column, row);
      if (bits == 0)
        line += ' ';
      else if (braille)
        appendUtf8(line, 0x2800 + bits);
      else
        line += '*';
    }
    if (colour) line += "\x1b[0m";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
  }
  lines.push_back(std::string(5, ' ') + "+" + std::string(kWidthCells, '-'));
  const std::string first = chart.points.front().record->date;
  const std::string last = chart.points.back().record->date;
  std::string dates = std::string(6, ' ') + first;
  // The gap puts the end of the last date under the last column: two dates of 10 characters leave
  // 40 blanks. A chart whose tests share one date shows it once.
  if (last != first) dates += std::string(kWidthCells - first.size() - last.size(), ' ') + last;
  lines.push_back(dates);
  if (chart.undated > 0) lines.push_back(std::string(6, ' ') + undatedNote(chart.undated));
  return lines;
}

}  // namespace klovix
