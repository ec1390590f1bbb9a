#include "console/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "console/text_ops.hpp"

namespace klovix {
namespace {

// The capital a byte should have, worked out from the glyphs rather than from
// a second table: in Latin-1 a small letter from U+00E0 to U+00FE (but the
// division sign) has its capital 0x20 below it, and the code page has that
// capital or it does not.
std::uint8_t expectedCapital(std::uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<std::uint8_t>(byte - 0x20);
  const char32_t glyph = cp437ToUnicode(byte);
  if (byte < 128 || glyph < 0xE0 || glyph > 0xFE || glyph == 0xF7) return byte;
  return unicodeToCp437(glyph - 0x20).value_or(byte);
}

TEST(Cp437Case, CapitalsAreTheCodePagesOwnAndSmallLettersTheirReverse) {
  int accentedPairs = 0;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const std::uint8_t capital = cp437Capital(byte);
    EXPECT_EQ(capital, expectedCapital(byte)) << b;
    if (capital != byte) {
      EXPECT_EQ(cp437Small(capital), byte) << b;
      if (b >= 128) ++accentedPairs;
    }
    // cp437Small changes capitals only.
    if (cp437Small(byte) != byte) {
      EXPECT_EQ(cp437Capital(cp437Small(byte)), byte) << b;
    }
  }
  // ç ü é ä å æ ö ñ.
  EXPECT_EQ(accentedPairs, 8);
}

TEST(Cp437Case, FileNamesKeepTheirAccentsButWordsTakeTheCapitals) {
  EXPECT_EQ(upperCase("caf\x82 na\x8Bve"), "CAF\x82 NA\x8BVE");
  EXPECT_EQ(wordInCapitals("caf\x82 na\x8Bve"), "CAF\x90 NA\x8BVE");
}

}  // namespace
}  // namespace klovix
