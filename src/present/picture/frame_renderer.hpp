#pragma once

#include <cstdint>
#include <span>

#include "console/display.hpp"
#include "present/picture/blink_phase.hpp"

namespace klovix {

// Draws a frame into a 640x400 picture of 0xRRGGBB pixels, row by row: the
// 80-column text screen in 8x16 glyphs, the 40-column one in the same glyphs
// twice as wide, the graphics screen with every pixel doubled both ways.
// Blinking text shows its glyph only in the Shown phase, and the visible
// cursor is an underline in its cell's foreground colour, in the Shown phase
// as well.
void renderFrame(const Frame& frame, BlinkPhase phase, std::span<std::uint32_t> picture);

// Draws the one text cell at `row`, `col` (1-based) as renderFrame does,
// the cursor included when it is there: all that a blink phase change
// alters of a text frame whose only blinking is its cursor.
void renderTextCell(const Frame& frame, int row, int col, BlinkPhase phase,
                    std::span<std::uint32_t> picture);

// Whether the frame looks different in the two phases, so that the window
// has to be redrawn when the phase changes.
bool frameBlinks(const Frame& frame);

}  // namespace klovix
