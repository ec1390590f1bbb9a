/*
 * Paints a frame into a caller's picture of 0x00RRGGBB pixels, kPictureWidthPx to a row.
 * renderFrame chooses the text or the graphics path; each overwrites the cells or pixels first and
 * then lays the cursor on top, so the cursor must come last. The blink phase decides whether the
 * cursor and the blinking characters show, and frameBlinks tells from the frame alone whether the
 * phase can matter. Nothing is kept between calls.
 */
#include "present/window/frame_renderer.hpp"

#include <algorithm>
#include <array>

#include "console/colour_palette.hpp"
#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/window/window_layout.hpp"

namespace klovix {

namespace {

constexpr int kGlyphRows = 16;
// Foregrounds from this number up blink; those below are steady.
constexpr int kBlinkingColours = 16;
// The underline cursor covers the two scan lines above the cell's last one,
// where the glyphs' descenders end.
constexpr int kCursorFirstRow = 13;
constexpr int kCursorLastRow = 14;
// A graphics pixel is shown as 2x2 picture pixels.
constexpr int kGraphicsScale = 2;

// Does not clip: the rectangle must lie inside the picture.
void fill(std::span<std::uint32_t> picture, int x, int y, int w, int h, std::uint32_t rgb) {
  for (int row = y; row < y + h; ++row) {
    std::uint32_t* line = picture.data() + row * kPictureWidthPx;
    for (int col = x; col < x + w; ++col) line[col] = rgb;
  }
}

void drawCell(std::span<std::uint32_t> picture, const Cell& cell, int row, int col, int cellWidthPx,
              BlinkPhase phase) {
  // Only eight backgrounds exist, so 9 gives colour 1.
  const std::uint32_t bg = textColourRgb(cell.bg & 7);
  const bool hidden = cell.fg >= kBlinkingColours && phase == BlinkPhase::Hidden;
  // In the hidden phase a blinking character takes its background's colour, which leaves a plain
  // cell.
  const std::uint32_t fg = hidden ? bg : textColourRgb(cell.fg);
  const std::span<const std::uint8_t, kGlyphRows> glyph = glyph8x16(cell.ch);
  // 1 for cells 8 pixels wide, 2 for 16: then x 0 and 1 both test bit 0x80, and x 14 and 15 test
  // 0x01.
  const int stretch = cellWidthPx / 8;
  std::uint32_t* origin =
      picture.data() + (row - 1) * kGlyphRows * kPictureWidthPx + (col - 1) * cellWidthPx;
  for (int y = 0; y < kGlyphRows; ++y) {
    std::uint32_t* line = origin + y * kPictureWidthPx;
    const std::uint8_t bits = glyph[y];
    for (int x = 0; x < cellWidthPx; ++x) {
      line[x] = (bits & (0x80 >> (x / stretch))) != 0 ? fg : bg;
    }
  }
}

void renderText(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  // Any width but 40 is drawn as 80, so the stretch in drawCell is a whole number.
  const int widthCols = frame.widthCols == 40 ? 40 : 80;
  const int cellWidthPx = kPictureWidthPx / widthCols;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= widthCols; ++col) {
      drawCell(picture, frame.text->cell(row, col), row, col, cellWidthPx, phase);
    }
  }
  if (!frame.cursorVisible || phase == BlinkPhase::Hidden) return;
  const Cell& under = frame.text->cell(frame.cursorRow, frame.cursorCol);
  fill(picture, (frame.cursorCol - 1) * cellWidthPx,
       (frame.cursorRow - 1) * kGlyphRows + kCursorFirstRow, cellWidthPx,
       kCursorLastRow - kCursorFirstRow + 1, textColourRgb(under.fg));
}

void renderGraphics(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  const GraphicsScreen& screen = *frame.graphics;
  const std::array<std::uint32_t, 4> rgb = {screen.rgbOf(0), screen.rgbOf(1), screen.rgbOf(2),
                                            screen.rgbOf(3)};
  for (int y = 0; y < GraphicsScreen::kHeightPx; ++y) {
    std::uint32_t* line = picture.data() + y * kGraphicsScale * kPictureWidthPx;
    for (int x = 0; x < GraphicsScreen::kWidthPx; ++x) {
      const std::uint32_t colour = rgb[screen.pixel(x, y)];
      line[2 * x] = colour;
      line[2 * x + 1] = colour;
    }
    std::copy(line, line + kPictureWidthPx, line + kPictureWidthPx);
  }
  if (!frame.cursorVisible || phase == BlinkPhase::Hidden) return;
  // The graphics screen's text cells are 8x8; the cursor takes their last
  // pixel row, in the colour the text is drawn in.
  constexpr int kCellPx = GraphicsScreen::kCellPx * kGraphicsScale;
  fill(picture, (frame.cursorCol - 1) * kCellPx, frame.cursorRow * kCellPx - kGraphicsScale,
       kCellPx, kGraphicsScale, rgb[screen.drawingColour()]);
}

}  // namespace

void renderFrame(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  // Graphics mode without a graphics screen falls back to the text; with neither, the picture
  // stays as it was.
  if (frame.mode == ScreenMode::Graphics && frame.graphics != nullptr) {
    renderGraphics(frame, phase, picture);
  } else if (frame.text != nullptr) {
    renderText(frame, phase, picture);
  }
}

bool frameBlinks(const Frame& frame) {
  if (frame.cursorVisible) return true;
  if (frame.mode == ScreenMode::Graphics || frame.text == nullptr) return false;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= frame.widthCols; ++col) {
      // One such cell is enough, whatever its character.
      if (frame.text->cell(row, col).fg >= kBlinkingColours) return true;
    }
  }
  return false;
}

}  // namespace klovix
