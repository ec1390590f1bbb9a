#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace klovix {

// How the teacher's commands may write to an output.
struct OutputStyle {
  enum class Terminal { No, Yes };
  // Unicode: the locale shows UTF-8, so block and braille characters and the
  // code page's glyphs; Ascii: 7-bit text only.
  enum class Glyphs { Ascii, Unicode };
  enum class Colour { No, Yes };

  Terminal terminal = Terminal::No;
  Glyphs glyphs = Glyphs::Ascii;
  Colour colour = Colour::No;
};

// The style of the descriptor `fd` in the user's locale: colour only on a
// terminal whose TERM is not "dumb" and when NO_COLOR is not set.
OutputStyle outputStyleFor(int fd);

// Bytes of the class's files (the console's code page) as UTF-8, every byte
// through its glyph, so a control byte in a hand-edited file never reaches a
// terminal as a control code.
std::string utf8FromConsole(std::string_view bytes);

// The same for the output's glyphs: UTF-8, or ASCII with "?" for every byte
// outside 32-126.
std::string shownText(std::string_view bytes, OutputStyle::Glyphs glyphs);

// Decodes one UTF-8 sequence at `at`, moving past it; nothing, not moving,
// for a sequence that is not well formed (overlong forms and surrogates
// included).
std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at);

// Whether `cp` is a character that hides text or moves it about when shown:
// a zero-width character, a direction mark, embedding or isolate, a line or
// paragraph separator.
bool isInvisibleMark(char32_t cp);

// Whether `cp` is a combining mark, drawn over the character before it.
bool isCombiningMark(char32_t cp);

// Text the user gave or a file held (a path, a name, a line), made safe for a
// diagnostic on a terminal with the output's glyphs: in UTF-8, well-formed
// characters stay, control characters (C0, DEL, C1) and bytes that are not
// UTF-8 show as \xHH, and the characters of isInvisibleMark as U+200F; in
// ASCII every byte outside 32-126 shows as \xHH.
std::string diagnosticText(std::string_view text, OutputStyle::Glyphs glyphs);

}  // namespace klovix
