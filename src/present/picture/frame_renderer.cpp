/*
 * A text or graphics frame is turned into RGB pixels in a picture buffer the caller provides. Text
 * goes cell by cell through drawTextCell, which a full draw and a single-cell redraw share, so
 * both give the same pixels. Graphics pixels are doubled in both directions. The cursor is painted
 * last, over the finished content, and only in the Shown phase. Rows and columns count from 1,
 * pixels from 0.
 */
#include "present/picture/frame_renderer.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "console/colour_palette.hpp"
#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/picture/picture_size.hpp"

namespace klovix {

namespace {

constexpr int kGlyphRows = 16;
constexpr int kBlinkingColours = 16;
// The underline cursor covers the two scan lines above the cell's last one,
// where the glyphs' descenders end.
constexpr int kCursorFirstRow = 13;
constexpr int kCursorLastRow = 14;
// A graphics pixel is shown as 2x2 picture pixels.
constexpr int kGraphicsScale = 2;

// The offset is not checked, so the picture must hold the full width and height and x and y must
// lie inside it.
std::uint32_t* pixelAt(std::span<std::uint32_t> picture, int x, int y) {
  return picture.data() + static_cast<std::ptrdiff_t>(y) * kPictureWidthPx + x;
}

void fill(std::span<std::uint32_t> picture, int x, int y, int w, int h, std::uint32_t rgb) {
  for (int row = y; row < y + h; ++row) std::fill_n(pixelAt(picture, x, row), w, rgb);
}

// Stretch repeats each glyph pixel sideways: 80 cells of 8 pixels or 40 of 16 both fill the
// 640-pixel width.
template <int Stretch>
void drawCell(std::span<std::uint32_t> picture, const Cell& cell, int row, int col,
              BlinkPhase phase) {
  constexpr int kCellWidthPx = 8 * Stretch;
  // Only the low three bits of bg choose the colour, so 12 is drawn as 4.
  const std::uint32_t bg = textColourRgb(cell.bg & 7);
  const bool hidden = cell.fg >= kBlinkingColours && phase == BlinkPhase::Hidden;
  // A hidden character is painted in its own background colour, which still overwrites the pixels
  // of the Shown phase.
  const std::uint32_t fg = hidden ? bg : textColourRgb(cell.fg);
  const std::span<const std::uint8_t, kGlyphRows> glyph = glyph8x16(cell.ch);
  std::uint32_t* line = pixelAt(picture, (col - 1) * kCellWidthPx, (row - 1) * kGlyphRows);
  for (int y = 0; y < kGlyphRows; ++y, line += kPictureWidthPx) {
    const unsigned bits = glyph[y];
    for (int bit = 0; bit < 8; ++bit) {
      // The highest bit is the leftmost pixel: 0xA0 sets the first and the third.
      const std::uint32_t rgb = (bits & (0x80u >> bit)) != 0 ? fg : bg;
      for (int s = 0; s < Stretch; ++s) line[bit * Stretch + s] = rgb;
    }
  }
}

void drawTextCell(const Frame& frame, int row, int col, BlinkPhase phase,
                  std::span<std::uint32_t> picture) {
  const Cell& cell = frame.text->cell(row, col);
  if (frame.widthCols == 40) {
    drawCell<2>(picture, cell, row, col, phase);
  } else {
    drawCell<1>(picture, cell, row, col, phase);
  }
}

void drawTextCursor(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  if (!frame.cursorVisible || phase == BlinkPhase::Hidden) return;
  const int cellWidthPx = kPictureWidthPx / (frame.widthCols == 40 ? 40 : 80);
  const Cell& under = frame.text->cell(frame.cursorRow, frame.cursorCol);
  fill(picture, (frame.cursorCol - 1) * cellWidthPx,
       (frame.cursorRow - 1) * kGlyphRows + kCursorFirstRow, cellWidthPx,
       kCursorLastRow - kCursorFirstRow + 1, textColourRgb(under.fg));
}

void renderText(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  // Widths other than 40 are drawn as 80 columns, the same choice drawTextCell and drawTextCursor
  // make, so cells and cursor line up.
  const int widthCols = frame.widthCols == 40 ? 40 : 80;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= widthCols; ++col) drawTextCell(frame, row, col, phase, picture);
  }
  drawTextCursor(frame, phase, picture);
}

void renderGraphics(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  const GraphicsScreen& screen = *frame.graphics;
  // The four colours are looked up once per frame; pixel() then serves as the index and must stay
  // within 0 to 3.
  const std::array<std::uint32_t, 4> rgb = {screen.rgbOf(0), screen.rgbOf(1), screen.rgbOf(2),
                                            screen.rgbOf(3)};
  for (int y = 0; y < GraphicsScreen::kHeightPx; ++y) {
    std::uint32_t* line = pixelAt(picture, 0, y * kGraphicsScale);
    std::uint32_t* out = line;
    for (int x = 0; x < GraphicsScreen::kWidthPx; ++x) {
      const std::uint32_t colour = rgb[screen.pixel(x, y)];
      *out++ = colour;
      *out++ = colour;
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

// A frame with neither screen leaves the picture as it was.
void renderFrame(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture) {
  if (frame.mode == ScreenMode::Graphics && frame.graphics != nullptr) {
    renderGraphics(frame, phase, picture);
  } else if (frame.text != nullptr) {
    renderText(frame, phase, picture);
  }
}

void renderTextCell(const Frame& frame, int row, int col, BlinkPhase phase,
                    std::span<std::uint32_t> picture) {
  if (frame.text == nullptr) return;
  drawTextCell(frame, row, col, phase, picture);
  // Drawing the cell wipes the cursor off it, so the cursor is put back here; in the Hidden phase
  // that draws nothing and the wiped cell remains.
  if (row == frame.cursorRow && col == frame.cursorCol) drawTextCursor(frame, phase, picture);
}

bool frameBlinks(const Frame& frame) {
  // A visible cursor blinks in either mode, so it settles the answer before the cells are
  // searched.
  if (frame.cursorVisible) return true;
  if (frame.mode == ScreenMode::Graphics || frame.text == nullptr) return false;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= frame.widthCols; ++col) {
      if (frame.text->cell(row, col).fg >= kBlinkingColours) return true;
    }
  }
  return false;
}

}  // namespace klovix
