#include "present/terminal/glyph_table.hpp"

#include <climits>
#include <cwchar>

#include "console/cp437.hpp"

namespace klovix {

bool showableInLocale(wchar_t wc) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return std::wcrtomb(bytes, wc, &state) != static_cast<std::size_t>(-1) && ::wcwidth(wc) == 1;
}

GlyphTable glyphTableForLocale() {
  GlyphTable table{};
  for (int byte = 0; byte < 256; ++byte) {
    if (byte >= 32 && byte <= 126) {
      table[byte] = static_cast<wchar_t>(byte);
      continue;
    }
    const auto glyph = static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    table[byte] = showableInLocale(glyph) ? glyph : L'?';
  }
  return table;
}

}  // namespace klovix
