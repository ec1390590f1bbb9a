#include "present/terminal/graphics_cells.hpp"

#include "console/colour_palette.hpp"
#include "console/font.hpp"

namespace klovix {
namespace {

constexpr int kCellWidthPx = 4;
constexpr int kCellHeightPx = 8;
constexpr wchar_t kBrailleBlank = 0x2800;

// The bit of each braille dot, [row of dots][column of dots]: dots 1-3 run
// down the left column, 4-6 down the right, and 7 and 8 form the bottom row.
constexpr std::array<std::array<std::uint8_t, 2>, 4> kBrailleBit = {{
    {0x01, 0x08},
    {0x02, 0x10},
    {0x04, 0x20},
    {0x40, 0x80},
}};

constexpr int kUpperLeft = 1;
constexpr int kUpperRight = 2;
constexpr int kLowerLeft = 4;
constexpr int kLowerRight = 8;

// The block character of each set of lit quarters.
constexpr std::array<wchar_t, 16> kQuadrant = {
    L' ',   0x2598, 0x259D, 0x2580,  // -, upper left, upper right, upper half
    0x2596, 0x258C, 0x259E, 0x259B,  // lower left, left half, anti-diagonal, all but lower right
    0x2597, 0x259A, 0x2590, 0x259C,  // lower right, diagonal, right half, all but lower left
    0x2584, 0x2599, 0x259F, 0x2588,  // lower half, all but upper right, all but upper left, full
};

bool lit(const CellPixels& pixels, int x0, int y0, int width, int height) {
  for (int y = y0; y < y0 + height; ++y) {
    for (int x = x0; x < x0 + width; ++x) {
      if (pixels[y][x] != 0) return true;
    }
  }
  return false;
}

int quarters(const CellPixels& pixels) {
  int mask = 0;
  if (lit(pixels, 0, 0, 2, 4)) mask |= kUpperLeft;
  if (lit(pixels, 2, 0, 2, 4)) mask |= kUpperRight;
  if (lit(pixels, 0, 4, 2, 4)) mask |= kLowerLeft;
  if (lit(pixels, 2, 4, 2, 4)) mask |= kLowerRight;
  return mask;
}

wchar_t asciiOf(int mask) {
  const bool upper = (mask & (kUpperLeft | kUpperRight)) != 0;
  const bool lower = (mask & (kLowerLeft | kLowerRight)) != 0;
  if (upper && lower) return L':';
  if (upper) return L'\'';
  if (lower) return L'.';
  return L' ';
}

CellPixels cellPixels(const GraphicsScreen& screen, int termRow, int termCol) {
  CellPixels pixels;
  const int top = termRow * kCellHeightPx;
  const int left = termCol * kCellWidthPx;
  for (int y = 0; y < kCellHeightPx; ++y) {
    for (int x = 0; x < kCellWidthPx; ++x) pixels[y][x] = screen.pixel(left + x, top + y);
  }
  return pixels;
}

bool allShowable(wchar_t from, wchar_t to) {
  for (wchar_t wc = from; wc <= to; ++wc) {
    if (!showableInLocale(wc)) return false;
  }
  return true;
}

}  // namespace

DotStyle dotStyleForLocale() {
  if (allShowable(kBrailleBlank + 1, kBrailleBlank + 0xFF)) return DotStyle::Braille;
  for (std::size_t mask = 1; mask < kQuadrant.size(); ++mask) {
    if (!showableInLocale(kQuadrant[mask])) return DotStyle::Ascii;
  }
  return DotStyle::Quadrants;
}

wchar_t dotCharacter(const CellPixels& pixels, DotStyle style) {
  if (style == DotStyle::Quadrants) return kQuadrant[quarters(pixels)];
  if (style == DotStyle::Ascii) return asciiOf(quarters(pixels));
  int dots = 0;
  for (int dy = 0; dy < 4; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      if (lit(pixels, 2 * dx, 2 * dy, 2, 2)) dots |= kBrailleBit[dy][dx];
    }
  }
  return dots == 0 ? L' ' : kBrailleBlank + dots;
}

int dominantColour(const CellPixels& pixels) {
  std::array<int, 4> count{};
  for (const auto& row : pixels) {
    for (const std::uint8_t colour : row) ++count[colour & 3];
  }
  int best = 0;
  for (int colour = 1; colour <= 3; ++colour) {
    if (count[colour] > 0 && (best == 0 || count[colour] >= count[best])) best = colour;
  }
  return best;
}

std::optional<int> textInk(const GraphicsScreen& screen, int row, int col, std::uint8_t ch) {
  const auto glyph = glyph8x8(ch);
  const int top = (row - 1) * GraphicsScreen::kCellPx;
  const int left = (col - 1) * GraphicsScreen::kCellPx;
  int ink = 0;
  for (int y = 0; y < GraphicsScreen::kCellPx; ++y) {
    for (int x = 0; x < GraphicsScreen::kCellPx; ++x) {
      const int pixel = screen.pixel(left + x, top + y);
      const bool inGlyph = ((glyph[y] >> (7 - x)) & 1) != 0;
      if (!inGlyph) {
        if (pixel != 0) return std::nullopt;
      } else if (pixel == 0 || (ink != 0 && pixel != ink)) {
        return std::nullopt;
      } else {
        ink = pixel;
      }
    }
  }
  return ink;
}

int nearestTextColour(std::uint32_t rgb) {
  const auto channel = [](std::uint32_t value, int shift) {
    return static_cast<int>((value >> shift) & 0xFF);
  };
  int best = 0;
  long bestDistance = -1;
  for (int colour = 0; colour < static_cast<int>(kTextPaletteRgb.size()); ++colour) {
    long distance = 0;
    for (const int shift : {16, 8, 0}) {
      const long d = channel(rgb, shift) - channel(kTextPaletteRgb[colour], shift);
      distance += d * d;
    }
    if (bestDistance < 0 || distance < bestDistance) {
      best = colour;
      bestDistance = distance;
    }
  }
  return best;
}

void renderGraphics(const GraphicsScreen& screen, const TextCells& text, const GlyphTable& glyphs,
                    DotStyle style, TerminalGrid& out) {
  std::array<std::uint8_t, 4> colourOf{};
  for (int index = 0; index < 4; ++index) {
    colourOf[index] = static_cast<std::uint8_t>(nearestTextColour(screen.rgbOf(index)));
  }
  const std::uint8_t bg = colourOf[0];
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    auto& line = out[row - 1];
    for (int col = 1; col <= GraphicsScreen::kWidthPx / GraphicsScreen::kCellPx; ++col) {
      const std::uint8_t ch = text[row - 1][col - 1].ch;
      const wchar_t glyph = glyphs[ch];
      TerminalCell& left = line[2 * col - 2];
      TerminalCell& right = line[2 * col - 1];
      if (glyph != L'?' || ch == '?') {
        const std::optional<int> ink = textInk(screen, row, col, ch);
        if (ink && *ink != 0) {
          left = {glyph, colourOf[*ink], bg};
          right = {L' ', colourOf[*ink], bg};
          continue;
        }
      }
      for (const int termCol : {2 * col - 2, 2 * col - 1}) {
        const CellPixels pixels = cellPixels(screen, row - 1, termCol);
        line[termCol] = {dotCharacter(pixels, style), colourOf[dominantColour(pixels)], bg};
      }
    }
  }
}

}  // namespace klovix
