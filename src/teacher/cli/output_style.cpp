/*
 * Finds out what an output can show and turns text into a form that suits it. outputStyleFor
 * gathers the locale, the terminal and the environment into an OutputStyle, whose glyph set then
 * steers the text functions. Class bytes go one by one through the code page in utf8FromConsole
 * and shownText, while diagnosticText takes other text apart with decodeUtf8 and escapes what
 * should not reach a terminal as it is.
 */
#include "teacher/cli/output_style.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cp437.hpp"

namespace klovix {

OutputStyle outputStyleFor(int fd) {
  // A C program starts in the "C" locale, so without this call nl_langinfo would report that
  // locale's codeset and not the user's.
  std::setlocale(LC_CTYPE, "");
  OutputStyle style;
  const char* codeset = ::nl_langinfo(CODESET);
  if (codeset && std::strcmp(codeset, "UTF-8") == 0) style.glyphs = OutputStyle::Glyphs::Unicode;
  if (::isatty(fd) == 1) {
    style.terminal = OutputStyle::Terminal::Yes;
    const char* term = std::getenv("TERM");
    const char* noColour = std::getenv("NO_COLOR");
    // An unset or empty TERM counts as dumb. An empty NO_COLOR, on the other hand, counts as not
    // set and leaves colour on.
    const bool dumb = !term || !*term || std::strcmp(term, "dumb") == 0;
    if (!dumb && !(noColour && *noColour)) style.colour = OutputStyle::Colour::Yes;
  }
  return style;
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
    // Where char is signed, bytes from 128 up are negative and caught by the first test; where it
    // is unsigned, the second one catches them.
    if (c < 32 || c > 126) c = '?';
  }
  return out;
}

std::optional<char32_t> decodeUtf8(std::string_view text, std::size_t& at) {
  // Nothing checks the first read, so the caller must pass an `at` below text.size().
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // The lead bytes of the two-, three- and four-byte forms.
  struct Form {
    // A lead byte has this form when its bits under `mask` equal `value`; `payload` keeps the bits
    // that belong to the character.
    std::uint8_t mask, value, payload;
    int length;
    char32_t lowest;  // smaller values in this form are overlong
  };
  static constexpr Form kForms[] = {
      {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    if ((lead & f.mask) == f.value) form = &f;
  }
  // A continuation byte (0x80 to 0xBF) or a lead from 0xF8 up fits no form.
  if (!form) return std::nullopt;
  const int length = form->length;
  char32_t cp = lead & form->payload;
  if (at + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return std::nullopt;
    // Each further byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC, the euro sign.
    cp = (cp << 6) | (next & 0x3F);
  }
  // C0 AF, for one, would give 0x2F, which is below 0x80 and so overlong.
  if (cp < form->lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += static_cast<std::size_t>(length);
  return cp;
}

bool isInvisibleMark(char32_t cp) {
  return cp == 0x00AD ||                    // soft hyphen
         cp == 0x061C ||                    // Arabic letter mark
         cp == 0x180E ||                    // Mongolian vowel separator
         (cp >= 0x200B && cp <= 0x200F) ||  // zero-width characters, direction marks
         (cp >= 0x2028 && cp <= 0x202E) ||  // line and paragraph separators, embeddings
         (cp >= 0x2060 && cp <= 0x206F) ||  // word joiner, invisible operators, isolates
         cp == 0xFEFF;                      // zero-width no-break space
}

bool isCombiningMark(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
         (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
         (cp >= 0xFE20 && cp <= 0xFE2F);
}

std::string diagnosticText(std::string_view text, OutputStyle::Glyphs glyphs) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](std::string_view bytes) {
    for (const char c : bytes) {
      const auto b = static_cast<std::uint8_t>(c);
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  };
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = at;
    const std::optional<char32_t> cp =
        glyphs == OutputStyle::Glyphs::Unicode ? decodeUtf8(text, at) : std::nullopt;
    if (!cp) {
      const auto b = static_cast<std::uint8_t>(text[at]);
      if (b >= 0x20 && b < 0x7F) {
        out += text[at];
      } else {
        escape(text.substr(at, 1));
      }
      // Only one byte is used up, so decoding starts afresh at the next: C3 followed by "A" shows
      // as \xC3A.
      at = start + 1;
      continue;
    }
    const bool control = *cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0);
    if (control) {
      // All bytes of the character are escaped, so U+0085 shows as \xC2\x85.
      escape(text.substr(start, at - start));
    } else if (isInvisibleMark(*cp)) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(*cp));
      out += name;
    } else {
      out += text.substr(start, at - start);
    }
  }
  return out;
}

}  // namespace klovix
