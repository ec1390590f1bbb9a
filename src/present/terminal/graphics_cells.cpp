#include "present/terminal/graphics_cells.hpp"

#include "console/colour_palette.hpp"
#include "console/font.hpp"

namespace klovix {
namespace {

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

// One bit per byte: the lowest bit of each byte of a pixel row.
constexpr std::uint32_t kByteLowBits = 0x01010101;

// Bit x is set when pixel x of the row is not colour 0.
unsigned litBits(std::uint32_t row) {
  const std::uint32_t lit = (row | (row >> 1)) & kByteLowBits;
  return (lit | (lit >> 7) | (lit >> 14) | (lit >> 21)) & 0xF;
}

int quarters(const CellPixels& pixels) {
  unsigned upper = 0;
  unsigned lower = 0;
  for (int y = 0; y < 4; ++y) upper |= litBits(pixels[y]);
  for (int y = 4; y < 8; ++y) lower |= litBits(pixels[y]);
  int mask = 0;
  if ((upper & 0x3) != 0) mask |= kUpperLeft;
  if ((upper & 0xC) != 0) mask |= kUpperRight;
  if ((lower & 0x3) != 0) mask |= kLowerLeft;
  if ((lower & 0xC) != 0) mask |= kLowerRight;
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

// The eight pixels from (x, y) rightwards, pixel x + i in byte i.
std::uint64_t pixelRow(const GraphicsScreen& screen, int x, int y) {
  std::uint64_t row = 0;
  for (int i = 0; i < 8; ++i) row |= std::uint64_t{screen.pixel(x + i, y)} << (8 * i);
  return row;
}

using TextCellPixels = std::array<std::uint64_t, 8>;

TextCellPixels textCellPixels(const GraphicsScreen& screen, int row, int col) {
  TextCellPixels pixels;
  const int top = (row - 1) * GraphicsScreen::kCellPx;
  const int left = (col - 1) * GraphicsScreen::kCellPx;
  for (int y = 0; y < GraphicsScreen::kCellPx; ++y) pixels[y] = pixelRow(screen, left, top + y);
  return pixels;
}

// For each glyph row, the pixel row of colour 1 that draws it: the glyph's
// bit 7 (its leftmost pixel) becomes byte 0.
constexpr std::array<std::uint64_t, 256> kGlyphRowOf = [] {
  std::array<std::uint64_t, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < 8; ++x) {
      if (((bits >> (7 - x)) & 1) != 0) table[bits] |= std::uint64_t{1} << (8 * x);
    }
  }
  return table;
}();

std::uint64_t anyPixels(const TextCellPixels& pixels) {
  std::uint64_t any = 0;
  for (const std::uint64_t row : pixels) any |= row;
  return any;
}

std::optional<int> textInkOf(const TextCellPixels& pixels, std::uint8_t ch) {
  // Were the cell one glyph in one colour, the pixels together would hold
  // that colour; pixels of mixed colours give one that the rows then refute.
  std::uint64_t any = anyPixels(pixels);
  any |= any >> 32;
  any |= any >> 16;
  any |= any >> 8;
  const auto ink = static_cast<int>(any & 3);
  const auto glyph = glyph8x8(ch);
  for (int y = 0; y < GraphicsScreen::kCellPx; ++y) {
    if (pixels[y] != kGlyphRowOf[glyph[y]] * static_cast<std::uint64_t>(ink)) return std::nullopt;
  }
  return ink;
}

CellPixels half(const TextCellPixels& pixels, int which) {
  CellPixels out;
  for (int y = 0; y < 8; ++y) out[y] = static_cast<std::uint32_t>(pixels[y] >> (32 * which));
  return out;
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
  for (std::size_t dy = 0; dy < 4; ++dy) {
    const unsigned lit = litBits(pixels[2 * dy]) | litBits(pixels[2 * dy + 1]);
    if ((lit & 0x3) != 0) dots |= kBrailleBit[dy][0];
    if ((lit & 0xC) != 0) dots |= kBrailleBit[dy][1];
  }
  return dots == 0 ? L' ' : kBrailleBlank + dots;
}

int dominantColour(const CellPixels& pixels) {
  // Per byte, how many of the column's eight pixels hold each colour; at
  // most 8, so the bytes never carry into each other.
  std::array<std::uint32_t, 4> perColumn{};
  for (const std::uint32_t row : pixels) {
    const std::uint32_t low = row & kByteLowBits;
    const std::uint32_t high = (row >> 1) & kByteLowBits;
    perColumn[1] += low & ~high;
    perColumn[2] += high & ~low;
    perColumn[3] += low & high;
  }
  std::array<int, 4> count{};
  for (int colour = 1; colour <= 3; ++colour) {
    count[colour] = static_cast<int>((perColumn[colour] * kByteLowBits) >> 24);
  }
  int best = 0;
  for (int colour = 1; colour <= 3; ++colour) {
    if (count[colour] > 0 && (best == 0 || count[colour] >= count[best])) best = colour;
  }
  return best;
}

std::optional<int> textInk(const GraphicsScreen& screen, int row, int col, std::uint8_t ch) {
  return textInkOf(textCellPixels(screen, row, col), ch);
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
  const TerminalCell blank{L' ', colourOf[0], bg};
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    auto& line = out[row - 1];
    for (int col = 1; col <= GraphicsScreen::kWidthPx / GraphicsScreen::kCellPx; ++col) {
      TerminalCell& left = line[2 * col - 2];
      TerminalCell& right = line[2 * col - 1];
      const TextCellPixels pixels = textCellPixels(screen, row, col);
      if (anyPixels(pixels) == 0) {
        left = blank;
        right = blank;
        continue;
      }
      const std::uint8_t ch = text[row - 1][col - 1].ch;
      const wchar_t glyph = glyphs[ch];
      if (glyph != L'?' || ch == '?') {
        const std::optional<int> ink = textInkOf(pixels, ch);
        if (ink && *ink != 0) {
          left = {glyph, colourOf[*ink], bg};
          right = {L' ', colourOf[*ink], bg};
          continue;
        }
      }
      for (const int which : {0, 1}) {
        const CellPixels dots = half(pixels, which);
        line[2 * col - 2 + which] = {dotCharacter(dots, style), colourOf[dominantColour(dots)], bg};
      }
    }
  }
}

}  // namespace klovix
