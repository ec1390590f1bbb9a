#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace klovix {

// The console's character set is code page 437: one byte per character.
// Bytes outside 32-126 are shown through these glyphs, never sent as control
// codes.

// The Unicode code point of the glyph for `byte` (byte 0 shows as a blank).
char32_t cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is `cp`, for keys typed as UTF-8; none if the code page
// has no such glyph.
std::optional<std::uint8_t> unicodeToCp437(char32_t cp);

// Appends the UTF-8 form of `cp`: the one encoder of the program, for the
// glyphs shown as text outside the screen and for any other character.
void appendUtf8(std::string& out, char32_t cp);

// The capital of a letter: A-Z for a-z, and for an accented small letter its
// capital where the code page has one (\x82 e-acute gives \x90). Every
// other byte, an accented letter without a capital in the code page
// included, comes back as it is.
std::uint8_t cp437Capital(std::uint8_t byte);

// The small letter of a capital, the reverse of cp437Capital.
std::uint8_t cp437Small(std::uint8_t byte);

}  // namespace klovix
