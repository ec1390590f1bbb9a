#include "console/cp437.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

// The four lengths of the encoding, each at its edges: a wrong shift or mask
// shows in one of them.
TEST(Utf8Encoding, EachLengthAtItsEdges) {
  struct Case {
    char32_t cp;
    std::string_view bytes;
  };
  const Case cases[] = {
      {U'\0', std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {U'\u00E9', "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {U'\u2591', "\xE2\x96\x91"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.cp);
    EXPECT_EQ(out, "x" + std::string(c.bytes)) << static_cast<std::uint32_t>(c.cp);
  }
}

}  // namespace
}  // namespace klovix
