/*
 * Checks buildGlyphTable on small made-up fonts in which nearly every glyph repeats one
 * distinctive ink byte, so a single row shows which font and glyph an entry was taken from. The
 * tests cover the order in which sources are tried, the squeeze from 16 rows to 8, and the inputs
 * refused with PsfError.
 */
#include "glyph_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace klovix::fontgen {
namespace {

// An 8-wide font whose glyph g has every row equal to `ink[g]`, mapping
// `chars[g]` to glyph g.
NamedFont fontOf(const std::string& name, int heightPx, const std::vector<char32_t>& chars,
                 const std::vector<std::uint8_t>& ink) {
  NamedFont f{name, {}};
  f.font.heightPx = heightPx;
  f.font.glyphCount = static_cast<int>(chars.size());
  for (std::size_t g = 0; g < chars.size(); ++g) {
    f.font.bitmaps.insert(f.font.bitmaps.end(), heightPx, ink[g]);
    f.font.glyphOf.emplace(chars[g], static_cast<int>(g));
  }
  return f;
}

// Glyphs lie in byte order, heightPx rows to each, so 'B' (66) in a 16-row table starts at index
// 1056.
std::uint8_t firstRow(const GlyphTable& t, int byte) { return t.rows[byte * t.heightPx]; }

TEST(GlyphTable, TakesEachByteFromTheFirstFontThatHasItsCharacter) {
  const std::vector<NamedFont> fonts = {
      fontOf("first", 16, {U'A', U'\u25B6'}, {0x11, 0x22}),
      fontOf("second", 16, {U'A', U'B', U'\u2591'}, {0x33, 0x44, 0x55}),
  };
  const GlyphTable t = buildGlyphTable(fonts, 16);

  EXPECT_EQ(firstRow(t, 'A'), 0x11);
  EXPECT_EQ(firstRow(t, 'B'), 0x44);
  EXPECT_EQ(firstRow(t, 176), 0x55);  // light shade
  EXPECT_EQ(firstRow(t, 16), 0x22);   // the pointer, under its play-symbol alias
  EXPECT_EQ(firstRow(t, 'C'), 0x00);
  // A glyph from the first font's own entry leaves no record, while a blank one does, which is how
  // has() tells them apart.
  EXPECT_EQ(t.fallbacks.count('A'), 0u);
  EXPECT_EQ(t.fallbacks.at('B'), "second");
  EXPECT_EQ(t.fallbacks.at(16), "alias U+25B6 in first");
  EXPECT_EQ(t.fallbacks.at('C'), "blank");
  EXPECT_FALSE(t.has('C'));
  EXPECT_TRUE(t.has('B'));
}

TEST(GlyphTable, ShortTableSqueezesTheTallGlyphsItLacks) {
  NamedFont tallFont = fontOf("tall", 16, {U'A', U'B'}, {0, 0});
  // B: only rows 1 and 14 inked, which the squeeze keeps in rows 0 and 7.
  tallFont.font.bitmaps[16 + 1] = 0x81;
  // Glyph 1 starts at offset 16, and its row 14 lands in squeezed row 14 / 2 = 7.
  tallFont.font.bitmaps[16 + 14] = 0x18;
  const GlyphTable tall = buildGlyphTable({tallFont}, 16);
  const GlyphTable shortTable = buildGlyphTable({fontOf("short", 8, {U'A'}, {0x7E})}, 8, &tall);

  EXPECT_EQ(firstRow(shortTable, 'A'), 0x7E);
  const std::vector<std::uint8_t> b(shortTable.rows.begin() + 'B' * 8,
                                    shortTable.rows.begin() + 'B' * 8 + 8);
  EXPECT_EQ(b, (std::vector<std::uint8_t>{0x81, 0, 0, 0, 0, 0, 0, 0x18}));
  EXPECT_EQ(shortTable.fallbacks.at('B'), "halved 8x16");
  // The tall table has only a blank for C, so there is nothing to squeeze.
  EXPECT_EQ(shortTable.fallbacks.at('C'), "blank");
}

TEST(GlyphTable, RefusesFontsOfTheWrongShapeOrWithoutATable) {
  EXPECT_THROW(buildGlyphTable({fontOf("eight", 8, {U'A'}, {1})}, 16), PsfError);
  NamedFont noTable = fontOf("plain", 16, {U'A'}, {1});
  // The size stays right, so only the missing table can cause the throw.
  noTable.font.glyphOf.clear();
  EXPECT_THROW(buildGlyphTable({noTable}, 16), PsfError);
  EXPECT_THROW(buildGlyphTable({}, 16), PsfError);
}

}  // namespace
}  // namespace klovix::fontgen
