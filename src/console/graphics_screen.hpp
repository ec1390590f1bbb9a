#pragma once

#include <array>
#include <cstdint>

#include "console/text_screen.hpp"

namespace klovix {

enum class Palette : std::uint8_t { GreenRedBrown = 0, CyanMagentaWhite = 1 };

// The 320x200 four-colour graphics screen: pixels of colour 0-3, the drawing
// colour, the background colour and palette that give colours 0-3 their
// RGB, and the last point referenced by a figure. Figures are clipped at the
// edges; a bad colour or value fails with IllegalFunctionCall. As the text
// layer's CellSink it also draws the text of the 40x25 grid into its 8x8
// pixel cells.
class GraphicsScreen : public CellSink {
 public:
  static constexpr int kWidthPx = 320;
  static constexpr int kHeightPx = 200;
  static constexpr int kCellPx = 8;
  static constexpr int kDefaultDrawingColour = 3;

  struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
  };

  GraphicsScreen();

  // The state a switch into graphics mode leaves: cleared, drawing colour 3,
  // background black, palette 1, last point referenced at the middle.
  void reset();
  // Sets every pixel to colour 0; the colours and the last point stay.
  void clear();

  // The graphics set-colour operation: background 0-15 and palette 0 or 1.
  void setColour(int background, int palette);
  // The colour that text is drawn in, 0-3.
  void setDrawingColour(int colour);

  // Plots one pixel, if it is on the screen; it becomes the last point.
  void plot(Point p, int colour);
  // The outline of the rectangle with opposite corners `from` and `to`;
  // `to` becomes the last point.
  void box(Point from, Point to, int colour);
  void boxFromLastPoint(Point to, int colour);
  // The outline of an ellipse of horizontal radius `radiusPx` (rounded to a
  // whole number, halves to even) and vertical radius radiusPx * 213/256;
  // the centre becomes the last point. Radius 0 plots the centre alone.
  void circle(Point centre, float radiusPx, int colour);

  // The cell of text row `row` (1-25) and column `col` (1-40) shows `ch`: its
  // glyph's pixels in the drawing colour, the rest in colour 0.
  void putCell(int row, int col, std::uint8_t ch) override;
  // Moves the pixels of text rows 2-24 up by one text row and blanks row 24.
  void scrollUp() override;

  std::uint8_t pixel(int x, int y) const { return pixels_[y][x]; }
  // The 0xRRGGBB that colour `index` (0-3) shows in under the current
  // background and palette.
  std::uint32_t rgbOf(int index) const;
  int drawingColour() const { return drawingColour_; }
  int backgroundColour() const { return background_; }
  Palette palette() const { return palette_; }
  Point lastPoint() const { return lastPoint_; }
  // Raised by every change, so a presenter can tell whether to redraw.
  std::uint64_t version() const { return version_; }

 private:
  void set(int x, int y, std::uint8_t colour);
  void horizontalLine(int x1, int x2, int y, std::uint8_t colour);
  void verticalLine(int x, int y1, int y2, std::uint8_t colour);

  std::array<std::array<std::uint8_t, kWidthPx>, kHeightPx> pixels_{};
  int drawingColour_ = kDefaultDrawingColour;
  int background_ = 0;
  Palette palette_ = Palette::CyanMagentaWhite;
  Point lastPoint_{kWidthPx / 2, kHeightPx / 2};
  std::uint64_t version_ = 0;
};

}  // namespace klovix
