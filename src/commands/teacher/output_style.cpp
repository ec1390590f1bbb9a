/*
 * Works out what an output descriptor can show and converts console text to suit it.
 * outputStyleFor sets glyphs from the locale and colour from the terminal; shownText then gives
 * UTF-8 through utf8FromConsole and appendUtf8, or plain ASCII.
 */
#include "commands/teacher/output_style.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "console/cp437.hpp"

namespace klovix {

OutputStyle outputStyleFor(int fd) {
  // A program starts in the "C" locale, so without this nl_langinfo would not report the user's
  // character set.
  std::setlocale(LC_CTYPE, "");
  OutputStyle style;
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) style.glyphs = OutputStyle::Glyphs::Unicode;
  if (::isatty(fd) == 1) {
    style.terminal = OutputStyle::Terminal::Yes;
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    const bool dumb = !term || !*term || std::strcmp(term, "dumb") == 0;
    // NO_COLOR counts only when it is not empty.
    if (!dumb && !(noColour && *noColour)) style.colour = OutputStyle::Colour::Yes;
  }
  return style;
}

// Six bits go into each trailing byte: U+00E9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf8FromConsole(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::string shownText(std::string_view bytes, OutputStyle::Glyphs glyphs) {
  if (glyphs == OutputStyle::Glyphs::Unicode) return utf8FromConsole(bytes);
  std::string out(bytes);
  for (char& c : out) {
    // Where char is signed, bytes from 128 up are negative and caught by the first test; otherwise
    // the second catches them.
    if (c < 32 || c > 126) c = '?';
  }
  return out;
}

}  // namespace klovix
