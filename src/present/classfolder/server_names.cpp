/*
 * Turns store names into URL path segments and back. Going out, each byte becomes its code-page
 * character in UTF-8 and percentEncoded escapes the result. Coming back, storeNameOfSegment takes
 * text that is already percent-decoded and reads it one code point at a time.
 */
#include "present/classfolder/server_names.hpp"

#include <cstdint>
#include <optional>

#include "console/cp437.hpp"

namespace klovix {
namespace {

bool unreserved(unsigned char c) {
  constexpr std::string_view kMarks = "-_.!~*'()";
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// The code point of the UTF-8 sequence at `at`, which it steps past; none
// for a malformed, overlong or surrogate one.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  char32_t cp = lead;
  if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07U;
  } else if (lead >= 0xE0) {
    length = 3;
    cp = lead & 0x0FU;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1FU;
  } else if (lead >= 0x80) {
    // What reaches here is 80 to C1 hex: continuation bytes, and C0 and C1, which could only begin
    // overlong forms.
    return std::nullopt;
  }
  if (at + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0U) != 0x80U) return std::nullopt;
    cp = (cp << 6U) | (next & 0x3FU);
  }
  // Indexed by length: E0 80 AF would decode to 2F hex, below the 800 a three-byte form must
  // reach, so it is refused.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  at += length;
  return cp;
}

}  // namespace

std::string serverSegment(std::string_view storeName) {
  std::string utf8;
  for (const char c : storeName) appendUtf8(utf8, cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return percentEncoded(utf8);
}

std::string percentEncoded(std::string_view bytes) {
  constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    // Unsigned, since a negative char would shift to a negative index. C3 hex gives digits 12 and
    // 3, so "%C3".
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4U];
      out += kHex[byte & 0x0FU];
    }
  }
  return out;
}

std::string storeNameOfSegment(std::string_view decoded) {
  std::string bytes;
  for (std::size_t at = 0; at < decoded.size();) {
    const std::optional<char32_t> cp = nextCodePoint(decoded, at);
    // One bad sequence gives back the whole input, never a half-converted name.
    if (!cp) return std::string(decoded);
    if (*cp < 0x80) {
      bytes += static_cast<char>(*cp);
      continue;
    }
    const std::optional<std::uint8_t> byte = unicodeToCp437(*cp);
    // A character beyond ASCII must land in the upper half, or it would come back as an ASCII or
    // control byte.
    if (!byte || *byte < 0x80) return std::string(decoded);
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

}  // namespace klovix
