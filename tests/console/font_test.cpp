#include "console/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace klovix {
namespace {

bool blank(std::span<const std::uint8_t> glyph) {
  return std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
}

TEST(BuiltInFonts, EveryByteButTheBlanksHasAGlyphInBothSizes) {
  for (int ch = 0; ch < 256; ++ch) {
    // 0, the space and 255 (no-break space) are blank in code page 437.
    const bool shouldBeBlank = ch == 0 || ch == ' ' || ch == 255;
    EXPECT_EQ(blank(glyph8x8(static_cast<std::uint8_t>(ch))), shouldBeBlank) << "8x8 byte " << ch;
    EXPECT_EQ(blank(glyph8x16(static_cast<std::uint8_t>(ch))), shouldBeBlank) << "8x16 byte " << ch;
  }
}

TEST(BuiltInFonts, FullBlockFillsItsCellAndLettersDiffer) {
  const auto full = [](std::span<const std::uint8_t> g) {
    return std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0xFF; });
  };
  EXPECT_TRUE(full(glyph8x8(219)));
  EXPECT_TRUE(full(glyph8x16(219)));
  const auto a = glyph8x8('A');
  const auto b = glyph8x8('B');
  EXPECT_FALSE(std::equal(a.begin(), a.end(), b.begin()));
  // The lower-half block: the code page's order, not the fonts' own.
  const auto lower = glyph8x16(220);
  EXPECT_EQ(lower[0], 0x00);
  EXPECT_EQ(lower[15], 0xFF);
}

}  // namespace
}  // namespace klovix
