#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace klovix::fontgen {

// A console bitmap font in either PSF version. Each glyph row takes
// ceil(widthPx / 8) bytes, the leftmost pixel in bit 7 of the first byte.
struct PsfFont {
  int widthPx = 8;
  int heightPx = 0;
  int glyphCount = 0;
  int bytesPerRow = 1;
  std::vector<std::uint8_t> bitmaps;
  // The first glyph listed for each code point; empty when the font has no
  // Unicode table. Multi-character sequences are left out.
  std::map<char32_t, int> glyphOf;

  bool hasUnicodeTable() const { return !glyphOf.empty(); }
  int bytesPerGlyph() const { return bytesPerRow * heightPx; }
  std::span<const std::uint8_t> glyph(int index) const;
  std::optional<int> glyphFor(char32_t cp) const;
};

struct PsfError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a font from the bytes of a PSF1 or PSF2 file; throws PsfError on
// anything that is not a well-formed font.
PsfFont parsePsf(std::span<const std::uint8_t> bytes);

// The contents of a file, uncompressed if it is gzip-compressed.
std::vector<std::uint8_t> readMaybeGzipped(const std::string& path);

}  // namespace klovix::fontgen
