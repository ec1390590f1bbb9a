#include "present/terminal/glyph_table.hpp"

#include <langinfo.h>

#include <climits>
#include <cwchar>
#include <string_view>

#include "console/cp437.hpp"

namespace klovix {
namespace {

// Outside UTF-8, where no byte of 0x80-0x9F begins or continues a character,
// a terminal with 8-bit controls takes such a byte for a control (a screen
// clear, a window title).
bool holdsEightBitControl(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte <= 0x9F) return true;
  }
  return false;
}

}  // namespace

bool showableInLocale(wchar_t wc) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const std::size_t length = std::wcrtomb(bytes, wc, &state);
  if (length == static_cast<std::size_t>(-1) || ::wcwidth(wc) != 1) return false;
  return std::string_view(::nl_langinfo(CODESET)) == "UTF-8" ||
         !holdsEightBitControl(std::string_view(bytes, length));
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
