#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "psf_font.hpp"

namespace klovix::fontgen {

// One font's worth of code-page-437 glyphs: 256 glyphs of `heightPx` rows,
// eight pixels wide, one byte per row.
struct GlyphTable {
  int heightPx = 0;
  std::vector<std::uint8_t> rows;
  // Where each byte's glyph came from when not from the first font's own
  // entry for its character, e.g. "Uni2-VGA16", "alias U+25B6 in X",
  // "halved 8x16", or "blank" when nothing had it.
  std::map<int, std::string> fallbacks;

  bool has(int byte) const;
};

struct NamedFont {
  std::string name;
  PsfFont font;
};

// Picks the glyph of each byte's code-page-437 character, trying in turn:
// the character in each of `fonts` in order; for a table of 8 rows, the glyph
// of `taller` (a 16-row table) squeezed to half height; a near-identical
// character from `kAliases` in each font; and else a blank. Every font must be
// eight pixels wide and `heightPx` high, with a Unicode table.
GlyphTable buildGlyphTable(const std::vector<NamedFont>& fonts, int heightPx,
                           const GlyphTable* taller = nullptr);

}  // namespace klovix::fontgen
