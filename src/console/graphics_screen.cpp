/*
 * Draws dots, rectangles, ellipses and text cells into an array of colour numbers 0-3. RGB is
 * worked out only in rgbOf, so a new background or palette recolours the picture without touching
 * a pixel. The figures check their arguments before they write, so a refused call leaves pixels,
 * last point and version_ as they were. Clipping sits in set and the two line helpers, so figures
 * may reach off the screen.
 */
#include "console/graphics_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "console/colour_palette.hpp"
#include "console/failure.hpp"
#include "console/font.hpp"

namespace klovix {
namespace {

constexpr int kTextRows = 25;
constexpr int kTextCols = 40;
constexpr int kScrollRows = 24;
// The largest radius a figure may have, as on the machine whose figures
// take whole numbers of 16 bits.
constexpr float kMaxRadiusPx = 32767;
// Text colours of palette entries 1-3.
constexpr std::array<std::array<int, 3>, 2> kPaletteTextColours = {{
    {2, 4, 6},  // palette 0: green, red, brown
    {3, 5, 7},  // palette 1: cyan, magenta, white
}};

// The range is checked on the int, before narrowing: 256 cast first would turn into 0 and pass.
std::uint8_t checkedColour(int colour) {
  if (colour < 0 || colour > 3) throw Failure{ErrorCode::IllegalFunctionCall};
  return static_cast<std::uint8_t>(colour);
}

// The outline of the quarter ellipse x²/rx² + y²/ry² = 1 with x, y >= 0, as
// an 8-connected path from (0, round(ry)) to (rx, 0). Each step goes right,
// down or diagonally, to whichever pixel lies nearest the curve; steps that
// turn a corner (right then down, or down then right) are then merged into
// one diagonal, so that the outline is one pixel thin.
std::vector<GraphicsScreen::Point> quarterEllipse(int rx, double ry) {
  const double rx2 = static_cast<double>(rx) * rx;
  const double ry2 = ry * ry;
  // Zero on the curve and growing away from it. The caller keeps rx from 1 to 32767, so nothing
  // divides by zero and x * x, at most 1,073,676,289, fits a 32-bit int.
  const auto error = [&](int x, int y) { return std::abs(x * x / rx2 + y * y / ry2 - 1.0); };

  std::vector<GraphicsScreen::Point> path;
  int x = 0;
  int y = static_cast<int>(std::lround(ry));
  path.push_back({x, y});
  while (x < rx || y > 0) {
    GraphicsScreen::Point best{x + 1, y - 1};
    // At x == rx the path can only drop and at y == 0 only go right, so it ends exactly at (rx,
    // 0).
    if (x == rx) {
      best = {x, y - 1};
    } else if (y == 0) {
      best = {x + 1, y};
    } else {
      if (error(x + 1, y) < error(best.x, best.y)) best = {x + 1, y};
      if (error(x, y - 1) < error(best.x, best.y)) best = {x, y - 1};
    }
    x = best.x;
    y = best.y;
    path.push_back(best);
  }

  std::vector<GraphicsScreen::Point> thin;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // The next pixel is compared with the last one kept, not the last one walked, so dropping a
    // pixel never opens a gap. With (5,9) kept and (6,9), (6,8) to come, (6,9) goes because (6,8)
    // already touches (5,9).
    const bool corner = i > 0 && i + 1 < path.size() &&
                        std::abs(path[i + 1].x - thin.back().x) <= 1 &&
                        std::abs(path[i + 1].y - thin.back().y) <= 1;
    if (!corner) thin.push_back(path[i]);
  }
  return thin;
}

}  // namespace

GraphicsScreen::GraphicsScreen() { reset(); }

void GraphicsScreen::reset() {
  for (auto& row : pixels_) row.fill(0);
  drawingColour_ = kDefaultDrawingColour;
  background_ = 0;
  palette_ = Palette::CyanMagentaWhite;
  lastPoint_ = {kWidthPx / 2, kHeightPx / 2};
  ++version_;
}

void GraphicsScreen::clear() {
  for (auto& row : pixels_) row.fill(0);
  ++version_;
}

void GraphicsScreen::setColour(int background, int palette) {
  // Both values are checked before either is stored, so a bad palette does not leave a new
  // background behind.
  if (background < 0 || background > 15 || palette < 0 || palette > 1) {
    throw Failure{ErrorCode::IllegalFunctionCall};
  }
  background_ = background;
  palette_ = static_cast<Palette>(palette);
  ++version_;
}

void GraphicsScreen::setDrawingColour(int colour) {
  drawingColour_ = checkedColour(colour);
  ++version_;
}

void GraphicsScreen::plot(Point p, int colour) {
  const std::uint8_t c = checkedColour(colour);
  set(p.x, p.y, c);
  lastPoint_ = p;
  ++version_;
}

void GraphicsScreen::box(Point from, Point to, int colour) {
  const std::uint8_t c = checkedColour(colour);
  horizontalLine(from.x, to.x, from.y, c);
  horizontalLine(from.x, to.x, to.y, c);
  verticalLine(from.x, from.y, to.y, c);
  verticalLine(to.x, from.y, to.y, c);
  lastPoint_ = to;
  ++version_;
}

void GraphicsScreen::boxFromLastPoint(Point to, int colour) { box(lastPoint_, to, colour); }

void GraphicsScreen::circle(Point centre, float radiusPx, int colour) {
  const std::uint8_t c = checkedColour(colour);
  const float rounded = std::nearbyint(radiusPx);
  // Written as a negation so that NaN, which fails both comparisons, is refused before the cast to
  // int. -0.4 rounds to -0 and counts as radius 0.
  if (!(rounded >= 0 && rounded <= kMaxRadiusPx)) throw Failure{ErrorCode::IllegalFunctionCall};
  const int rx = static_cast<int>(rounded);
  const double ry = rx * 213.0 / 256.0;
  if (rx == 0) {
    set(centre.x, centre.y, c);
  } else {
    // Pixels on an axis belong to two quarters; they are drawn once.
    for (const Point& q : quarterEllipse(rx, ry)) {
      for (const int sx : {1, -1}) {
        for (const int sy : {1, -1}) {
          if ((sx < 0 && q.x == 0) || (sy < 0 && q.y == 0)) continue;
          set(centre.x + sx * q.x, centre.y + sy * q.y, c);
        }
      }
    }
  }
  lastPoint_ = centre;
  ++version_;
}

void GraphicsScreen::putCell(int row, int col, std::uint8_t ch) {
  if (row < 1 || row > kTextRows || col < 1 || col > kTextCols) return;
  const auto glyph = glyph8x8(ch);
  const int top = (row - 1) * kCellPx;
  const int left = (col - 1) * kCellPx;
  const auto ink = static_cast<std::uint8_t>(drawingColour_);
  for (int r = 0; r < kCellPx; ++r) {
    for (int b = 0; b < kCellPx; ++b) {
      pixels_[top + r][left + b] = (glyph[r] >> (7 - b)) & 1 ? ink : 0;
    }
  }
  ++version_;
}

void GraphicsScreen::scrollUp() {
  // lastTop is 184: pixel rows 8-191 move to 0-183, 184-191 are blanked and text row 25 stays.
  // Copying forwards suits the overlap, as the target lies before the source.
  const int lastTop = (kScrollRows - 1) * kCellPx;
  std::copy(pixels_.begin() + kCellPx, pixels_.begin() + lastTop + kCellPx, pixels_.begin());
  std::for_each(pixels_.begin() + lastTop, pixels_.begin() + lastTop + kCellPx,
                [](auto& row) { row.fill(0); });
  ++version_;
}

std::uint32_t GraphicsScreen::rgbOf(int index) const {
  if (index == 0) return textColourRgb(background_);
  const auto& entries = kPaletteTextColours[static_cast<int>(palette_)];
  // Index 1 is the first entry, since colour 0 is the background: index 2 in palette 1 gives text
  // colour 5.
  return textColourRgb(entries[checkedColour(index) - 1]);
}

void GraphicsScreen::set(int x, int y, std::uint8_t colour) {
  if (x >= 0 && x < kWidthPx && y >= 0 && y < kHeightPx) pixels_[y][x] = colour;
}

void GraphicsScreen::horizontalLine(int x1, int x2, int y, std::uint8_t colour) {
  if (y < 0 || y >= kHeightPx) return;
  // Both ends are clipped before the loop: -50 to 10 becomes 0 to 10, while 400 to 500 becomes 400
  // to 319 and draws nothing.
  const int from = std::max(std::min(x1, x2), 0);
  const int to = std::min(std::max(x1, x2), kWidthPx - 1);
  for (int x = from; x <= to; ++x) pixels_[y][x] = colour;
}

void GraphicsScreen::verticalLine(int x, int y1, int y2, std::uint8_t colour) {
  if (x < 0 || x >= kWidthPx) return;
  const int from = std::max(std::min(y1, y2), 0);
  const int to = std::min(std::max(y1, y2), kHeightPx - 1);
  for (int y = from; y <= to; ++y) pixels_[y][x] = colour;
}

}  // namespace klovix
