#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/terminal/glyph_table.hpp"

namespace klovix {

// How the graphics screen's pixels become terminal characters. Each terminal
// cell stands for 4 x 8 pixels, so the 320 x 200 screen fills 80 x 25 cells.
enum class DotStyle {
  Braille,    // 2 x 4 dots, each for a block of 2 x 2 pixels
  Quadrants,  // 2 x 2 quarter blocks, each for a block of 2 x 4 pixels
  Ascii,      // one of ' ', '\'', '.' and ':' for the upper and lower halves
};

// The finest style whose characters the current locale can encode in one
// column each: braille in a UTF-8 locale, plain ASCII in the C locale.
DotStyle dotStyleForLocale();

// The pixels of one terminal cell, colours 0-3: one word per pixel row, top
// row first, with the colour of pixel x (0-3, left to right) in byte x
// counted from the least significant.
using CellPixels = std::array<std::uint32_t, 8>;

// The character that draws `pixels`: a dot or block is lit when any of its
// pixels is not colour 0. A cell with nothing lit is a blank.
wchar_t dotCharacter(const CellPixels& pixels, DotStyle style);

// The colour (1-3) of most lit pixels, ties going to the higher colour; 0
// when nothing is lit.
int dominantColour(const CellPixels& pixels);

// When the 8 x 8 pixels of text cell (row 1-25, col 1-40) are exactly the
// glyph of `ch` in one colour with the rest in colour 0, that colour (0 for a
// glyph without pixels); otherwise nothing.
std::optional<int> textInk(const GraphicsScreen& screen, int row, int col, std::uint8_t ch);

// The text-palette colour (0-15) nearest to 0xRRGGBB.
int nearestTextColour(std::uint32_t rgb);

// One terminal cell: its character and its colours in the text palette
// (fg 0-15, bg 0-15).
struct TerminalCell {
  wchar_t ch = L' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

using TextCells = std::array<std::array<Cell, TextScreen::kMaxCols>, TextScreen::kRows>;
using TerminalGrid = std::array<std::array<TerminalCell, TextScreen::kMaxCols>, TextScreen::kRows>;

// The 80 x 25 terminal cells that show `screen`, whose text layer is the
// first 40 columns of `text`. A text cell still showing its character is
// that character in the left one of its two terminal cells and a blank in
// the right one, so printed words read as text; everything else is dots in
// the colour of its dominant pixels on the background colour. A character
// that `glyphs` cannot show (a '?' standing in for it) is drawn as dots too.
void renderGraphics(const GraphicsScreen& screen, const TextCells& text, const GlyphTable& glyphs,
                    DotStyle style, TerminalGrid& out);

}  // namespace klovix
