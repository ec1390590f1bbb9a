/*
 * Recognises what a file's first bytes are and turns text in several encodings into UTF-8. The
 * name table serves both directions, from an option value to an encoding and back to the name
 * shown, while the byte-order marks are shared by binaryKind and TextDecoder. A decoder is fed
 * pieces in order: decode settles the mark first, then, if the encoding is still Guess, lets
 * decodeGuessing pick one at the first byte past ASCII, and hands what is left to decodeKnown.
 * Bytes that cannot be settled yet wait in carried_ for the next call, so the final call must pass
 * `last` to flush them. Nothing resets the state, so each text needs its own decoder.
 */
#include "teacher/commands/text_encoding.hpp"

#include <array>
#include <cstdint>

#include "console/cp437.hpp"
#include "teacher/cli/output_style.hpp"

namespace klovix {
namespace {

struct Named {
  std::string_view name;  // as --encoding takes it, in small letters
  std::string_view shown;
  TextEncoding encoding;
};

// Guess has no row, so no option value selects it. Rows for the same encoding must agree on
// `shown`, since encodingName takes the first match.
constexpr Named kNames[] = {
    {"utf-8", "UTF-8", TextEncoding::Utf8},
    {"windows-1252", "Windows-1252", TextEncoding::Windows1252},
    {"utf-16le", "UTF-16LE", TextEncoding::Utf16Le},
    {"utf-16be", "UTF-16BE", TextEncoding::Utf16Be},
    {"utf-32le", "UTF-32LE", TextEncoding::Utf32Le},
    {"utf-32be", "UTF-32BE", TextEncoding::Utf32Be},
    // Other names the same encodings go by.
    {"utf8", "UTF-8", TextEncoding::Utf8},
    {"cp1252", "Windows-1252", TextEncoding::Windows1252},
};

// Windows-1252's characters at 0x80-0x9F; 0 where it has none (those bytes
// are read as the C1 control of the same number, which the import refuses).
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct Mark {
  std::string_view bytes;
  TextEncoding encoding;
};

// The longer marks first: UTF-32LE's begins with UTF-16LE's.
constexpr Mark kMarks[] = {
    {std::string_view("\xFF\xFE\0\0", 4), TextEncoding::Utf32Le},
    {std::string_view("\0\0\xFE\xFF", 4), TextEncoding::Utf32Be},
    {"\xEF\xBB\xBF", TextEncoding::Utf8},
    {"\xFF\xFE", TextEncoding::Utf16Le},
    {"\xFE\xFF", TextEncoding::Utf16Be},
};

constexpr char32_t kReplacement = 0xFFFD;

// The caller must make sure that `width` bytes, at most four, are there from `at`. Bytes are taken
// most significant first: little-endian 41 00 is read from its second byte and gives 0x0041.
std::uint32_t unitAt(std::string_view bytes, std::size_t at, std::size_t width, bool bigEndian) {
  std::uint32_t unit = 0;
  for (std::size_t i = 0; i < width; ++i) {
    // Without the cast, a char that is signed would spread its sign bit over the whole unit for
    // bytes from 0x80 up.
    const auto byte = static_cast<std::uint8_t>(bytes[at + (bigEndian ? i : width - 1 - i)]);
    unit = (unit << 8) | byte;
  }
  return unit;
}

// The length a UTF-8 lead byte announces; 0 for a byte that cannot lead.
std::size_t utf8Length(std::uint8_t lead) {
  // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so the ranges
  // leave them out.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

std::optional<TextEncoding> encodingNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const Named& named : kNames) {
    if (named.name == lower) return named.encoding;
  }
  return std::nullopt;
}

std::string_view encodingName(TextEncoding encoding) {
  for (const Named& named : kNames) {
    if (named.encoding == encoding) return named.shown;
  }
  // Reached for Guess, which is what a text that stayed ASCII still has at its end; ASCII is UTF-8
  // already.
  return "UTF-8";
}

bool isZipArchive(std::string_view head) { return head.starts_with("PK\x03\x04"); }

// The signatures are tested before `named`, so choosing an encoding does not let a PDF through.
// The marks come before the NUL test because UTF-16 and UTF-32 text holds NUL bytes for plain
// ASCII letters.
std::optional<std::string> binaryKind(std::string_view head, bool named) {
  struct Magic {
    std::string_view bytes;
    std::string_view kind;
  };
  // The ELF literal is split because a hex escape runs on over hex digits, and would take the E as
  // part of its number.
  static constexpr Magic kMagics[] = {
      {"%PDF", "a PDF document"},
      {"\x89PNG", "a PNG image"},
      {"\xFF\xD8\xFF", "a JPEG image"},
      {"GIF8", "a GIF image"},
      {"\xD0\xCF\x11\xE0", "an older Office document (.doc)"},
      {"{\\rtf", "a rich-text document (.rtf)"},
      {"PK\x03\x04", "a zip archive"},
      {"\x7F"
       "ELF",
       "a program"},
  };
  for (const Magic& magic : kMagics) {
    if (head.starts_with(magic.bytes)) return std::string(magic.kind);
  }
  if (named) return std::nullopt;
  for (const Mark& mark : kMarks) {
    if (head.starts_with(mark.bytes)) return std::nullopt;
  }
  if (head.find('\0') != std::string_view::npos) return "a binary file, not text";
  return std::nullopt;
}

void TextDecoder::decode(std::string_view piece, std::string& out, bool last) {
  std::string joined;
  std::string_view bytes = piece;
  // `joined` keeps the bytes alive while `bytes` views them, which leaves carried_ free to be
  // cleared here and filled again below.
  if (!carried_.empty()) {
    joined = carried_ + std::string(piece);
    carried_.clear();
    bytes = joined;
  }
  if (!started_) {
    // A byte-order mark is at most four bytes: wait for them.
    if (bytes.size() < 4 && !last) {
      carried_ = bytes;
      return;
    }
    started_ = true;
    for (const Mark& mark : kMarks) {
      // A named encoding gives up only its own mark. FF FE 00 00 is UTF-32LE's mark under Guess,
      // but under UTF-16LE only FF FE is taken off and a NUL character remains.
      const bool applies = encoding_ == TextEncoding::Guess || encoding_ == mark.encoding;
      if (applies && bytes.starts_with(mark.bytes)) {
        encoding_ = mark.encoding;
        bytes.remove_prefix(mark.bytes.size());
        break;
      }
    }
  }
  if (encoding_ == TextEncoding::Guess) {
    const std::size_t done = decodeGuessing(bytes, out, last);
    bytes.remove_prefix(done);
    // Still Guess: either the piece was ASCII to its end and nothing is left, or up to three bytes
    // of a cut character are kept.
    if (encoding_ == TextEncoding::Guess) {
      carried_ = bytes;
      return;
    }
  }
  decodeKnown(bytes, out, last);
}

// Copies ASCII until the first byte past it, which decides between UTF-8 and
// Windows-1252; returns how much it took. A character cut by the end of the
// piece is left for the next one.
std::size_t TextDecoder::decodeGuessing(std::string_view bytes, std::string& out, bool last) {
  std::size_t at = 0;
  while (at < bytes.size() && static_cast<std::uint8_t>(bytes[at]) < 0x80) ++at;
  out.append(bytes.substr(0, at));
  if (at == bytes.size()) return at;
  const std::size_t length = utf8Length(static_cast<std::uint8_t>(bytes[at]));
  // With a piece ending in "caf" and C3, `at` is 3 and the length 2, so the character would end at
  // 5 of 4 bytes and C3 waits. If a byte after the lead is no continuation byte, waiting could not
  // help and the choice is made now.
  if (!last && length > 0 && at + length > bytes.size()) {
    bool continues = true;
    for (std::size_t i = at + 1; i < bytes.size(); ++i)
      continues = continues && (static_cast<std::uint8_t>(bytes[i]) & 0xC0) == 0x80;
    if (continues) return at;
  }
  // decodeUtf8 moves the position it is given, so it gets a copy. Returning `at` leaves the
  // deciding character for decodeKnown, and this one character settles the encoding for the rest
  // of the text.
  std::size_t probe = at;
  encoding_ = decodeUtf8(bytes, probe) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
  return at;
}

void TextDecoder::decodeKnown(std::string_view bytes, std::string& out, bool last) {
  switch (encoding_) {
    case TextEncoding::Guess:
    // A character cut between pieces needs no carrying here, as its halves meet again in `out`.
    case TextEncoding::Utf8: out.append(bytes); return;
    case TextEncoding::Windows1252:
      for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
          out += c;
        } else if (byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) {
          appendUtf8(out, kWindows1252High[byte - 0x80]);
        } else {
          // From 0xA0 up the byte equals the code point (E9 is U+00E9). Below that, 0x92 is found
          // at index 18 as U+2019, while 0x81 has no entry and ends up here.
          appendUtf8(out, byte);
        }
      }
      return;
    default: break;
  }
  const bool wide = encoding_ == TextEncoding::Utf32Le || encoding_ == TextEncoding::Utf32Be;
  const bool bigEndian = encoding_ == TextEncoding::Utf16Be || encoding_ == TextEncoding::Utf32Be;
  const std::size_t width = wide ? 4 : 2;
  std::size_t at = 0;
  while (at + width <= bytes.size()) {
    char32_t cp = unitAt(bytes, at, width, bigEndian);
    std::size_t used = width;
    if (!wide && cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate needs the low one after it.
      if (at + 2 * width > bytes.size() && !last) break;
      // At the end of the text a missing second unit counts as 0, which is no low surrogate, so
      // the high one is replaced.
      const std::uint32_t low =
          at + 2 * width <= bytes.size() ? unitAt(bytes, at + width, width, bigEndian) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        used = 2 * width;
      } else {
        // `used` stays at one unit, so the unit after a lone high surrogate is still read for
        // itself.
        cp = kReplacement;
      }
    }
    // Catches a low surrogate with no high one before it, and UTF-32 units that are surrogates or
    // too large.
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacement;
    appendUtf8(out, cp);
    at += used;
  }
  if (at == bytes.size()) return;
  // Leftover bytes at the end become one replacement character, however many there are. Before the
  // end at most three are carried, such as a high surrogate and half of the next unit.
  if (last) {
    appendUtf8(out, kReplacement);
  } else {
    carried_ = bytes.substr(at);
  }
}

}  // namespace klovix
