/*
 * Fills a 256-glyph table by turning each code-page-437 byte into its Unicode character and trying
 * one glyph source after another until one has it. Each source that succeeds writes the byte's
 * rows and ends the search, noting in the fallbacks map where the glyph came from unless it was
 * the first font. A 16-row table has to be built before the 8-row one that borrows from it.
 */
#include "glyph_table.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>

#include "console/cp437.hpp"

namespace klovix::fontgen {
namespace {

// Characters that fonts often carry only under a close relative: the
// pointers of bytes 16 and 17 are the same triangles as the play symbols.
constexpr std::array<std::pair<char32_t, char32_t>, 2> kAliases = {{
    {0x25BA, 0x25B6},
    {0x25C4, 0x25C0},
}};

// At least four digits, so 0x41 gives "U+0041"; even eight digits fit the buffer.
std::string hexCodePoint(char32_t cp) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
  return buf;
}

// Gives the font's index and the glyph's number within that font; earlier fonts win.
std::optional<std::pair<std::size_t, int>> findGlyph(const std::vector<NamedFont>& fonts,
                                                     char32_t cp) {
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (const auto glyph = fonts[i].font.glyphFor(cp)) return std::pair{i, *glyph};
  }
  return std::nullopt;
}

// Each row of the squeezed glyph is the union of two rows of the tall one,
// so that no stroke is lost.
void squeeze(std::span<const std::uint8_t> tall, std::span<std::uint8_t> out) {
  // `tall` must hold twice as many rows as `out`: rows 0 and 1 make row 0, rows 14 and 15 make row
  // 7.
  for (std::size_t r = 0; r < out.size(); ++r) out[r] = tall[2 * r] | tall[2 * r + 1];
}

}  // namespace

// A byte missing from the map came from the first font, so it counts as present.
bool GlyphTable::has(int byte) const {
  const auto found = fallbacks.find(byte);
  return found == fallbacks.end() || found->second != "blank";
}

GlyphTable buildGlyphTable(const std::vector<NamedFont>& fonts, int heightPx,
                           const GlyphTable* taller) {
  if (fonts.empty()) throw PsfError("no fonts given for 8x" + std::to_string(heightPx));
  for (const NamedFont& f : fonts) {
    if (f.font.widthPx != 8 || f.font.heightPx != heightPx) {
      throw PsfError(f.name + " is not an 8x" + std::to_string(heightPx) + " font");
    }
    if (!f.font.hasUnicodeTable()) throw PsfError(f.name + " has no unicode table");
  }
  // The squeeze takes 2 * heightPx rows for each glyph, so any other height would misplace every
  // glyph.
  if (taller && taller->heightPx != 2 * heightPx)
    throw PsfError("the taller table must be twice as high");

  GlyphTable table;
  table.heightPx = heightPx;
  // Starting from zeros means a byte that no source covers is already blank.
  table.rows.assign(static_cast<std::size_t>(256) * heightPx, 0);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t cp = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    const auto glyphSize = static_cast<std::size_t>(heightPx);
    const auto out =
        std::span(table.rows).subspan(static_cast<std::size_t>(byte) * glyphSize, glyphSize);
    auto copyFrom = [&](std::pair<std::size_t, int> found) {
      const auto bits = fonts[found.first].font.glyph(found.second);
      std::copy(bits.begin(), bits.end(), out.begin());
    };
    if (const auto found = findGlyph(fonts, cp)) {
      copyFrom(*found);
      if (found->first > 0) table.fallbacks[byte] = fonts[found->first].name;
      continue;
    }
    // A blank in the taller table is passed over, so that the alias still gets its chance.
    if (taller && taller->has(byte)) {
      squeeze(std::span(taller->rows)
                  .subspan(static_cast<std::size_t>(byte) * 2 * glyphSize, 2 * glyphSize),
              out);
      table.fallbacks[byte] = "halved 8x" + std::to_string(taller->heightPx);
      continue;
    }
    // The alias is looked up last, after all fonts and the taller table have failed on the
    // character itself.
    const auto alias = std::find_if(kAliases.begin(), kAliases.end(),
                                    [cp](const auto& a) { return a.first == cp; });
    if (alias != kAliases.end()) {
      if (const auto found = findGlyph(fonts, alias->second)) {
        copyFrom(*found);
        table.fallbacks[byte] =
            "alias " + hexCodePoint(alias->second) + " in " + fonts[found->first].name;
        continue;
      }
    }
    table.fallbacks[byte] = "blank";
  }
  return table;
}

}  // namespace klovix::fontgen
