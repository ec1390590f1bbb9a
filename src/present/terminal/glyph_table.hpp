#pragma once

#include <array>

namespace klovix {

// The wide character the terminal shows for each byte: bytes 32-126 as
// themselves, every other byte as its code-page-437 glyph, so that no byte
// ever reaches the terminal as a control code. A glyph that the current
// locale cannot encode, that is not one column wide, or whose encoding in a
// locale other than UTF-8 holds a byte of 0x80-0x9F, shows as "?".
using GlyphTable = std::array<wchar_t, 256>;

GlyphTable glyphTableForLocale();

// Whether the current locale can encode `wc` with no byte a terminal could
// take for a control, and shows it one column wide.
bool showableInLocale(wchar_t wc);

}  // namespace klovix
