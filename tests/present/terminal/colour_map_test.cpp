#include "present/terminal/colour_map.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

struct ColourCase {
  std::uint8_t fg;
  std::uint8_t bg;
  int terminalColours;
  TerminalColour expected;
};

TEST(ColourMapTest, PaletteMapsToTerminalColours) {
  const ColourCase cases[] = {
      // The palette's blue, cyan, red and brown sit elsewhere in the ANSI order.
      {1, 0, 256, {4, 0, false, false, false}},
      {3, 0, 256, {6, 0, false, false, false}},
      {4, 1, 256, {1, 4, false, false, false}},
      {6, 0, 16, {3, 0, false, false, false}},
      {7, 0, 16, {7, 0, false, false, false}},
      {8, 0, 256, {8, 0, false, false, false}},
      {9, 0, 256, {12, 0, false, false, false}},
      {14, 1, 16, {11, 4, false, false, false}},
      {15, 0, 16, {15, 0, false, false, false}},
      // Blinking is the colour less 16 plus the blink attribute.
      {18, 1, 256, {2, 4, false, true, false}},
      {31, 0, 256, {15, 0, false, true, false}},
      // Eight colours: bright is bold.
      {9, 0, 8, {4, 0, true, false, false}},
      {26, 1, 8, {2, 4, true, true, false}},
      {2, 1, 8, {2, 4, false, false, false}},
      // No colours: a coloured background is reverse video.
      {2, 1, 0, {2, 4, false, false, true}},
      {7, 0, 0, {7, 0, false, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminalColour(c.fg, c.bg, c.terminalColours), c.expected)
        << "fg " << int{c.fg} << " bg " << int{c.bg} << " on " << c.terminalColours << " colours";
  }
}

}  // namespace
}  // namespace klovix
