#include "console/graphics_screen.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "console/failure.hpp"
#include "console/font.hpp"
#include "console/text_screen.hpp"

namespace klovix {
namespace {

using Point = GraphicsScreen::Point;
constexpr int kW = GraphicsScreen::kWidthPx;
constexpr int kH = GraphicsScreen::kHeightPx;

std::set<std::pair<int, int>> litPixels(const GraphicsScreen& g) {
  std::set<std::pair<int, int>> lit;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      if (g.pixel(x, y) != 0) lit.insert({x, y});
    }
  }
  return lit;
}

TEST(GraphicsScreen, ResetRestoresTheDefaultsOfTheGraphicsMode) {
  GraphicsScreen g;
  g.setColour(1, 0);
  g.setDrawingColour(1);
  g.box({0, 0}, {50, 50}, 2);
  const auto before = g.version();

  g.reset();

  EXPECT_GT(g.version(), before);
  EXPECT_TRUE(litPixels(g).empty());
  EXPECT_EQ(g.drawingColour(), 3);
  EXPECT_EQ(g.backgroundColour(), 0);
  EXPECT_EQ(g.palette(), Palette::CyanMagentaWhite);
  EXPECT_EQ(g.rgbOf(0), 0x000000u);
  EXPECT_EQ(g.rgbOf(1), 0x00AAAAu);
  EXPECT_EQ(g.rgbOf(2), 0xAA00AAu);
  EXPECT_EQ(g.rgbOf(3), 0xAAAAAAu);
}

TEST(GraphicsScreen, SetColourChangesBackgroundAndPaletteButNoPixel) {
  GraphicsScreen g;
  g.box({10, 10}, {20, 20}, 3);
  const auto lit = litPixels(g);

  g.setColour(1, 0);

  EXPECT_EQ(g.rgbOf(0), 0x0000AAu);
  EXPECT_EQ(g.rgbOf(1), 0x00AA00u);
  EXPECT_EQ(g.rgbOf(2), 0xAA0000u);
  EXPECT_EQ(g.rgbOf(3), 0xAA5500u);
  EXPECT_EQ(litPixels(g), lit);
}

TEST(GraphicsScreen, ClearBlanksEveryPixelAndKeepsTheColours) {
  GraphicsScreen g;
  g.setColour(4, 0);
  g.circle({160, 100}, 50, 1);
  g.putCell(25, 40, 219);
  g.clear();
  EXPECT_TRUE(litPixels(g).empty());
  EXPECT_EQ(g.backgroundColour(), 4);
  EXPECT_EQ(g.palette(), Palette::GreenRedBrown);
}

TEST(GraphicsScreen, BadValuesFailWithIllegalFunctionCall) {
  const std::vector<std::pair<const char*, std::function<void(GraphicsScreen&)>>> cases = {
      {"box colour 4",
       [](GraphicsScreen& g) {
         g.box({0, 0}, {5, 5}, 4);
       }},
      {"box colour -1",
       [](GraphicsScreen& g) {
         g.boxFromLastPoint({5, 5}, -1);
       }},
      {"circle colour 4",
       [](GraphicsScreen& g) {
         g.circle({5, 5}, 3, 4);
       }},
      {"negative radius",
       [](GraphicsScreen& g) {
         g.circle({5, 5}, -2, 1);
       }},
      {"plot colour 9",
       [](GraphicsScreen& g) {
         g.plot({5, 5}, 9);
       }},
      {"drawing colour 4", [](GraphicsScreen& g) { g.setDrawingColour(4); }},
      {"background 16", [](GraphicsScreen& g) { g.setColour(16, 1); }},
      {"palette 2", [](GraphicsScreen& g) { g.setColour(0, 2); }},
  };
  for (const auto& [name, operation] : cases) {
    GraphicsScreen g;
    g.plot({7, 7}, 1);
    try {
      operation(g);
      ADD_FAILURE() << name << ": no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, ErrorCode::IllegalFunctionCall) << name;
    }
    // A failed figure leaves the last point where it was.
    EXPECT_EQ(g.lastPoint(), (Point{7, 7})) << name;
  }
}

TEST(GraphicsScreenBox, DrawsTheOutlineOnlyWhicheverCornerComesFirst) {
  for (const auto& [from, to] :
       {std::pair{Point{10, 20}, Point{30, 40}}, std::pair{Point{30, 20}, Point{10, 40}}}) {
    GraphicsScreen g;
    g.box(from, to, 2);
    const auto lit = litPixels(g);
    EXPECT_EQ(lit.size(), 80u);  // four edges of 21 pixels sharing four corners
    for (const auto& [x, y] : lit) {
      EXPECT_TRUE(x == 10 || x == 30 || y == 20 || y == 40) << x << "," << y;
    }
    EXPECT_EQ(g.pixel(10, 20), 2);
    EXPECT_EQ(g.pixel(30, 40), 2);
    EXPECT_EQ(g.lastPoint(), to);
  }
}

TEST(GraphicsScreenBox, PartlyOutsideDrawsOnlyTheVisibleEdges) {
  GraphicsScreen g;
  g.box({-10, 50}, {100, 250}, 1);
  // The top edge from the screen's left edge to x 100, and the right edge
  // down to the bottom; the left and bottom edges lie off the screen.
  std::set<std::pair<int, int>> expected;
  for (int x = 0; x <= 100; ++x) expected.insert({x, 50});
  for (int y = 50; y < kH; ++y) expected.insert({100, y});
  EXPECT_EQ(litPixels(g), expected);
  EXPECT_EQ(g.lastPoint(), (Point{100, 250}));
}

TEST(GraphicsScreenBox, FromTheLastPointStartsWhereTheFigureBeforeEnded) {
  // The four panes of the reward figure for r = 123 lie off the screen but
  // for their shared centre lines.
  GraphicsScreen g;
  const int r = 123;
  g.box({160 - 3 * r, 99}, {160, 99 - r}, 2);
  g.boxFromLastPoint({160 + 3 * r, 99}, 2);
  g.boxFromLastPoint({160, 99 + r}, 2);
  g.boxFromLastPoint({160 - 3 * r, 99}, 2);

  std::set<std::pair<int, int>> cross;
  for (int x = 0; x < kW; ++x) cross.insert({x, 99});
  for (int y = 0; y < kH; ++y) cross.insert({160, y});
  EXPECT_EQ(litPixels(g), cross);
  EXPECT_EQ(g.lastPoint(), (Point{160 - 3 * r, 99}));
}

// The outline of a circle drawn alone, as offsets from its centre.
std::set<std::pair<int, int>> outline(float radiusPx, Point centre = {160, 100}) {
  GraphicsScreen g;
  g.circle(centre, radiusPx, 2);
  std::set<std::pair<int, int>> offsets;
  for (const auto& [x, y] : litPixels(g)) offsets.insert({x - centre.x, y - centre.y});
  return offsets;
}

int neighbours8(const std::set<std::pair<int, int>>& shape, std::pair<int, int> p) {
  int n = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if ((dx || dy) && shape.count({p.first + dx, p.second + dy})) ++n;
    }
  }
  return n;
}

// Whether the centre is walled in: no 4-connected path of unlit pixels leads
// from it past the figure's bounding box.
bool enclosesCentre(const std::set<std::pair<int, int>>& shape, int reach) {
  std::set<std::pair<int, int>> seen{{0, 0}};
  std::vector<std::pair<int, int>> todo{{0, 0}};
  while (!todo.empty()) {
    const auto [x, y] = todo.back();
    todo.pop_back();
    if (std::abs(x) > reach || std::abs(y) > reach) return false;
    for (const auto& next :
         {std::pair{x + 1, y}, std::pair{x - 1, y}, std::pair{x, y + 1}, std::pair{x, y - 1}}) {
      if (!shape.count(next) && seen.insert(next).second) todo.push_back(next);
    }
  }
  return true;
}

class CircleOutline : public ::testing::TestWithParam<int> {};

TEST_P(CircleOutline, IsAThinClosedSymmetricEllipseOfTheScreensAspect) {
  const int r = GetParam();
  const double ry = r * 213.0 / 256.0;
  const auto shape = outline(static_cast<float>(r));

  int maxX = 0;
  int maxY = 0;
  for (const auto& [x, y] : shape) {
    maxX = std::max(maxX, std::abs(x));
    maxY = std::max(maxY, std::abs(y));
    EXPECT_TRUE(shape.count({-x, y}) && shape.count({x, -y})) << "asymmetric at " << x << "," << y;
    // A thin outline: each pixel touches exactly the one before and the one
    // after it, so no pixel is doubled up at a corner and there is no gap.
    EXPECT_EQ(neighbours8(shape, {x, y}), 2) << "at " << x << "," << y;
    const double rho = std::hypot(x / static_cast<double>(r), y / ry);
    EXPECT_LE(std::abs(rho - 1.0) * ry, 1.0) << "off the curve at " << x << "," << y;
  }
  EXPECT_EQ(maxX, r);
  EXPECT_EQ(maxY, std::lround(ry));
  EXPECT_TRUE(enclosesCentre(shape, r + 1));
}

// At radius 118 the nearest pixel to the curve would make one corner step.
INSTANTIATE_TEST_SUITE_P(Radii, CircleOutline,
                         ::testing::Values(1, 2, 3, 4, 5, 7, 10, 16, 25, 50, 99, 110, 118));

TEST(GraphicsScreenCircle, RadiusIsRoundedToAWholePixelHalvesToEven) {
  EXPECT_EQ(outline(3.4f), outline(3));
  EXPECT_EQ(outline(4.5f), outline(4));
  EXPECT_EQ(outline(5.5f), outline(6));
  EXPECT_EQ(outline(9.6f), outline(10));
}

TEST(GraphicsScreenCircle, RadiusZeroPlotsTheCentreAlone) {
  EXPECT_EQ(outline(0), (std::set<std::pair<int, int>>{{0, 0}}));
  EXPECT_EQ(outline(0, {-5, 20}), (std::set<std::pair<int, int>>{}));
}

TEST(GraphicsScreenCircle, EndsAtTheCentre) {
  GraphicsScreen g;
  g.box({0, 0}, {10, 10}, 1);
  g.circle({150, 100}, 40, 2);
  EXPECT_EQ(g.lastPoint(), (Point{150, 100}));
  g.boxFromLastPoint({170, 120}, 3);
  EXPECT_EQ(g.pixel(150, 100), 3);
}

TEST(GraphicsScreenCircle, ClippedFigureIsTheVisiblePartOfTheWholeOne) {
  // A circle of radius 90 drawn near each edge shows exactly those pixels of
  // the same circle drawn in the middle that fall on the screen.
  const auto whole = outline(90);
  for (const Point centre :
       {Point{10, 100}, Point{310, 100}, Point{160, 5}, Point{160, 190}, Point{0, 0}}) {
    std::set<std::pair<int, int>> visible;
    for (const auto& [dx, dy] : whole) {
      const int x = centre.x + dx;
      const int y = centre.y + dy;
      if (x >= 0 && x < kW && y >= 0 && y < kH) visible.insert({dx, dy});
    }
    EXPECT_EQ(outline(90, centre), visible) << "centre " << centre.x << "," << centre.y;
  }
}

TEST(GraphicsScreenCircle, TheLargestAnnouncementCircleIsClippedWithoutFailing) {
  // The drill's circles of radius 210 down to 5 around (150, 100): the
  // largest passes wholly outside the screen's corners, smaller ones cross
  // its edges, and none may fail or wrap round.
  GraphicsScreen g;
  g.circle({150, 100}, 210, 2);
  EXPECT_TRUE(litPixels(g).empty());
  EXPECT_EQ(g.lastPoint(), (Point{150, 100}));
  for (int r = 205; r >= 5; r -= 5) g.circle({150, 100}, static_cast<float>(r), 2);
  EXPECT_EQ(g.pixel(150 - 5, 100), 2);
  EXPECT_EQ(g.pixel(150, 100 - 4), 2);
  EXPECT_EQ(g.pixel(150, 100), 0);
}

TEST(GraphicsScreenText, ACellShowsItsGlyphInTheDrawingColourOverAnyFigure) {
  GraphicsScreen g;
  g.box({0, 0}, {kW - 1, kH - 1}, 2);
  g.box({150, 90}, {170, 110}, 2);
  g.setDrawingColour(1);
  g.putCell(13, 20, 'A');  // x 152..159, y 96..103

  const auto glyph = glyph8x8('A');
  for (int r = 0; r < 8; ++r) {
    for (int b = 0; b < 8; ++b) {
      const int ink = (glyph[r] >> (7 - b)) & 1;
      EXPECT_EQ(g.pixel(152 + b, 96 + r), ink ? 1 : 0) << "row " << r << " bit " << b;
    }
  }
  EXPECT_EQ(g.pixel(151, 96), 0);
  EXPECT_EQ(g.pixel(150, 96), 2);
  EXPECT_EQ(g.pixel(160, 90), 2);
}

TEST(GraphicsScreenText, BlanksPrintedThroughTheTextScreenBlotOutTheFigure) {
  GraphicsScreen g;
  TextScreen text;
  text.reset(40, 3, 0);
  text.setSink(&g);
  g.circle({160, 99}, 60, 2);
  text.placeCursor(12, 16);
  text.print("         ", Separator::End);  // x 120..191, y 88..95

  for (const auto& [x, y] : litPixels(g)) {
    EXPECT_FALSE(x >= 120 && x <= 191 && y >= 88 && y <= 95) << x << "," << y;
  }
  EXPECT_EQ(g.pixel(100, 99), 2);
}

TEST(GraphicsScreenText, TheLastRowCoversTheBottomEightPixelRows) {
  GraphicsScreen g;
  g.putCell(25, 40, 219);  // the full block
  std::set<std::pair<int, int>> cell;
  for (int y = 192; y < 200; ++y) {
    for (int x = 312; x < 320; ++x) cell.insert({x, y});
  }
  EXPECT_EQ(litPixels(g), cell);
}

TEST(GraphicsScreenText, ScrollingMovesTextRowsUpAndLeavesTheLastRowAlone) {
  GraphicsScreen g;
  g.putCell(2, 1, 219);
  g.putCell(24, 2, 219);
  g.putCell(25, 3, 219);
  g.scrollUp();

  std::set<std::pair<int, int>> expected;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      expected.insert({x, y});             // from row 2 to row 1
      expected.insert({8 + x, 176 + y});   // from row 24 to row 23
      expected.insert({16 + x, 192 + y});  // row 25 stays
    }
  }
  EXPECT_EQ(litPixels(g), expected);
}

TEST(GraphicsScreen, EveryChangeRaisesTheVersion) {
  GraphicsScreen g;
  const std::vector<std::function<void()>> changes = {
      [&] {
        g.plot({1, 1}, 1);
      },
      [&] {
        g.box({1, 1}, {4, 4}, 1);
      },
      [&] {
        g.circle({50, 50}, 9, 1);
      },
      [&] { g.putCell(1, 1, 'X'); },
      [&] { g.scrollUp(); },
      [&] { g.setColour(1, 0); },
      [&] { g.clear(); },
  };
  for (const auto& change : changes) {
    const auto before = g.version();
    change();
    EXPECT_GT(g.version(), before);
  }
}

}  // namespace
}  // namespace klovix
