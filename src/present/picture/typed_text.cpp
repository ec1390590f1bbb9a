#include "present/picture/typed_text.hpp"

#include <optional>

#include "console/cp437.hpp"

namespace klovix {

namespace {

// Decodes one UTF-8 sequence at `text`, advancing it; a malformed byte gives
// a code point no glyph has.
char32_t nextCodePoint(const unsigned char*& text) {
  const unsigned char lead = *text++;
  int more = 0;
  char32_t cp = lead;
  if (lead >= 0xF0) {
    more = 3;
    cp = lead & 0x07;
  } else if (lead >= 0xE0) {
    more = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xC0) {
    more = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0x80) {
    return 0xFFFD;
  }
  for (; more > 0; --more) {
    if ((*text & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*text++ & 0x3F);
  }
  return cp;
}

}  // namespace

int appendTypedText(const char* utf8, std::vector<Key>& keys) {
  int refused = 0;
  const auto* text = reinterpret_cast<const unsigned char*>(utf8);
  while (*text != 0) {
    const std::optional<std::uint8_t> byte = unicodeToCp437(nextCodePoint(text));
    if (byte && *byte >= 32) {
      keys.push_back(Key::character(*byte));
    } else {
      ++refused;
    }
  }
  return refused;
}

}  // namespace klovix
