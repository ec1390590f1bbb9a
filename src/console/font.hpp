#pragma once

#include <cstdint>
#include <span>

namespace klovix {

// The console's built-in code-page-437 fonts, eight pixels wide: one byte per
// pixel row, top row first, bit 7 the leftmost pixel. Their glyphs are taken
// from the system's console fonts when the program is built, so nothing is
// read at run time.

// The 8x8 glyphs of the graphics screen's text cells.
std::span<const std::uint8_t, 8> glyph8x8(std::uint8_t ch);

// The 8x16 glyphs, for a window that draws the text screens.
std::span<const std::uint8_t, 16> glyph8x16(std::uint8_t ch);

}  // namespace klovix
