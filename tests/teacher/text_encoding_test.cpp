/*
 * Checks how a word list's bytes become UTF-8 text. The decoder is fed the same input in pieces of
 * several sizes and must give the same text and report the same encoding each time, which holds
 * only if it carries unfinished characters and an unsettled guess from one call to the next. A
 * second test covers the step that tells binary files from text by their first bytes, and the
 * lookup of encodings by name.
 */
#include "teacher/commands/text_encoding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace klovix {
namespace {

// The decoder's output for `bytes` given in pieces of `size` bytes.
std::string decodedInPieces(TextEncoding encoding, const std::string& bytes, std::size_t size,
                            TextEncoding* readAs = nullptr) {
  TextDecoder decoder(encoding);
  std::string out;
  // substr stops at the end of the bytes, so the last piece may be shorter than the others.
  for (std::size_t at = 0; at < bytes.size(); at += size)
    decoder.decode(std::string_view(bytes).substr(at, size), out, false);
  // The closing call brings no bytes but marks the end, so a unit still incomplete is settled
  // here: the odd last byte of the UTF-16BE case comes out as EF BF BD.
  decoder.decode({}, out, true);
  if (readAs) *readAs = decoder.readAs();
  return out;
}

// A character cut between two reads must come out whole, whatever the
// encoding and wherever the cut falls.
TEST(TextDecoder, GivesTheSameTextWhereverThePiecesEnd) {
  struct Case {
    const char* what;
    TextEncoding encoding;
    // Inputs holding a NUL are built with an explicit length, since a bare literal would end at
    // the first one.
    std::string bytes;
    std::string utf8;
    TextEncoding readAs;
  } const cases[] = {
      {"UTF-8, its mark skipped", TextEncoding::Guess,
       "\xEF\xBB\xBF"
       "caf\xC3\xA9 \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xF0\x9F\x98\x80", TextEncoding::Utf8},
      {"ASCII stays undecided", TextEncoding::Guess, "cat\r\ndog", "cat\r\ndog",
       TextEncoding::Guess},
      {"Windows-1252 guessed at its first byte past ASCII", TextEncoding::Guess,
       "ab\x93"
       "c\x94\xE9\x80\x81",
       "ab\xE2\x80\x9C"
       "c\xE2\x80\x9D\xC3\xA9\xE2\x82\xAC\xC2\x81",
       TextEncoding::Windows1252},
      {"UTF-8 decided at a character a piece may cut", TextEncoding::Guess, "caf\xC3\xA9!",
       "caf\xC3\xA9!", TextEncoding::Utf8},
      {"UTF-8 decided first keeps a later stray byte", TextEncoding::Guess, "\xC3\xA9\n\xE9\n",
       "\xC3\xA9\n\xE9\n", TextEncoding::Utf8},
      {"UTF-16LE with a surrogate pair", TextEncoding::Guess,
       std::string("\xFF\xFE"
                   "a\0\xE9\0\x3D\xD8\x00\xDE\n\0",
                   12),
       "a\xC3\xA9\xF0\x9F\x98\x80\n", TextEncoding::Utf16Le},
      {"UTF-16BE, a lone surrogate and a cut unit replaced", TextEncoding::Guess,
       std::string("\xFE\xFF\0a\xD8\x3D\0b\0", 9),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD",
       TextEncoding::Utf16Be},
      {"UTF-32LE", TextEncoding::Guess, std::string("\xFF\xFE\0\0a\0\0\0\x00\xF6\x01\0", 12),
       "a\xF0\x9F\x98\x80", TextEncoding::Utf32Le},
      {"UTF-32BE past Unicode replaced", TextEncoding::Guess,
       std::string("\0\0\xFE\xFF\0\0\0a\0\x11\0\0", 12), "a\xEF\xBF\xBD", TextEncoding::Utf32Be},
      {"UTF-16LE named, without a mark", TextEncoding::Utf16Le, std::string("h\0i\0", 4), "hi",
       TextEncoding::Utf16Le},
      {"Windows-1252 named reads a UTF-8 mark as its letters", TextEncoding::Windows1252,
       "\xEF\xBB\xBFx", "\xC3\xAF\xC2\xBB\xC2\xBFx", TextEncoding::Windows1252},
  };
  for (const Case& c : cases) {
    // Size 1 splits every multi-byte character at each of its bytes. Size 4 cuts the first case's
    // F0 9F 98 80 before its last byte, as the character starts at offset 9. Small pieces also
    // split the marks: FF FE alone may be UTF-16LE or the start of UTF-32LE's FF FE 00 00.
    for (std::size_t size = 1; size <= 7; ++size) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(size));
      TextEncoding readAs = TextEncoding::Guess;
      EXPECT_EQ(decodedInPieces(c.encoding, c.bytes, size, &readAs), c.utf8);
      EXPECT_EQ(readAs, c.readAs);
    }
  }
}

TEST(TextEncoding, BinaryFilesAreKnownByTheirFirstBytes) {
  struct Case {
    std::string head;
    // True when the encoding was given by name. A NUL then no longer makes the file binary, but a
    // known signature such as PNG's still does. Unnamed, a UTF-16 mark also lets NULs pass.
    bool named;
    const char* kind;  // nullptr: may be text
  } const cases[] = {
      {"%PDF-1.7\n", false, "a PDF document"},
      {"\x89PNG\r\n\x1A\n", true, "a PNG image"},
      {"PK\x03\x04\x14\0", false, "a zip archive"},
      {std::string("ab\0cd", 5), false, "a binary file, not text"},
      {std::string("ab\0cd", 5), true, nullptr},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       false, nullptr},
      {"cat\ndog\n", false, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> kind = binaryKind(c.head, c.named);
    // "(text)" replaces the empty result on both sides, so a null kind is never compared as a
    // string.
    EXPECT_EQ(kind.value_or("(text)"), c.kind ? c.kind : "(text)");
  }
  EXPECT_EQ(encodingNamed("UTF-16LE"), TextEncoding::Utf16Le);
  EXPECT_EQ(encodingNamed("latin-9"), std::nullopt);
}

}  // namespace
}  // namespace klovix
