/*
 * Turns the bytes of a PSF1 or PSF2 console font into a PsfFont, telling the two apart by their
 * magic numbers. Each parser checks its header and sets the dimensions first, then copies the
 * bitmaps, and only then reads the Unicode table, whose start is found from the size of the copied
 * bitmaps. Input that ends early or contradicts itself ends in a PsfError.
 */
#include "psf_font.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace klovix::fontgen {
namespace {

constexpr std::uint8_t kPsf1Magic0 = 0x36;
constexpr std::uint8_t kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTab = 0x02;
constexpr std::uint8_t kPsf1ModeHasSeq = 0x04;
constexpr std::uint16_t kPsf1StartSeq = 0xFFFE;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;

constexpr std::array<std::uint8_t, 4> kPsf2Magic = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasUnicodeTable = 0x01;
// Neither 0xFE nor 0xFF occurs in UTF-8, so these markers cannot be mistaken for part of a
// character.
constexpr std::uint8_t kPsf2StartSeq = 0xFE;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::size_t kPsf2HeaderSize = 32;

// Reads a little-endian value; the caller must have checked that four bytes exist from `at`. Each
// byte is widened before its shift, so a top byte of 0x80 or more does not overflow a signed int.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}

// The glyph count and dimensions must be set beforehand, as they decide how much is copied. Bytes
// after the glyphs are allowed, since a table may follow.
void copyBitmaps(PsfFont& font, std::span<const std::uint8_t> bytes, std::size_t offset) {
  const std::size_t size = static_cast<std::size_t>(font.glyphCount) * font.bytesPerGlyph();
  if (bytes.size() < offset + size) throw PsfError("font file ends inside its glyphs");
  const auto glyphs = bytes.subspan(offset, size);
  font.bitmaps.assign(glyphs.begin(), glyphs.end());
}

// emplace leaves an existing entry alone, so the first glyph listed for a code point keeps it.
void addMapping(PsfFont& font, char32_t cp, int glyph) { font.glyphOf.emplace(cp, glyph); }

// The PSF1 table holds, per glyph, 16-bit code points, then optional
// sequences each opened by kPsf1StartSeq, then kPsf1Separator.
void readPsf1Table(PsfFont& font, std::span<const std::uint8_t> table) {
  std::size_t at = 0;
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at + 2 > table.size()) throw PsfError("unicode table ends early");
      const std::uint16_t value = static_cast<std::uint16_t>(table[at] | table[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1StartSeq) {
        // The flag lasts until the separator, so everything after the first sequence marker is
        // skipped. The entry 0x42, 0xFFFE, 0x41, 0x301, 0xFFFF maps only 0x42.
        inSequence = true;
      } else if (!inSequence) {
        addMapping(font, value, glyph);
      }
    }
  }
}

// Decodes one UTF-8 character at `at`, moving past it.
char32_t decodeUtf8(std::span<const std::uint8_t> s, std::size_t& at) {
  const std::uint8_t lead = s[at++];
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) return lead;
  if ((lead & 0xE0) == 0xC0) {
    // The lead byte gives its low bits and each continuation byte six more: C3 A9 becomes 3 << 6 |
    // 0x29 = 0xE9.
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    // Lead bytes from 0x80 to 0xBF, which only continue a character, and from 0xF8 up end here.
    throw PsfError("bad UTF-8 in unicode table");
  }
  for (int i = 0; i < extra; ++i) {
    // The length is tested before the byte is read, so a character cut off by the end of the table
    // throws.
    if (at >= s.size() || (s[at] & 0xC0) != 0x80) throw PsfError("bad UTF-8 in unicode table");
    cp = cp << 6 | (s[at++] & 0x3F);
  }
  return cp;
}

// The PSF2 table holds, per glyph, UTF-8 characters, then optional sequences
// each opened by kPsf2StartSeq, then kPsf2Separator.
void readPsf2Table(PsfFont& font, std::span<const std::uint8_t> table) {
  std::size_t at = 0;
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool inSequence = false;
    for (;;) {
      if (at >= table.size()) throw PsfError("unicode table ends early");
      // Both markers have to be caught before decoding, because decodeUtf8 throws on them.
      if (table[at] == kPsf2Separator) {
        ++at;
        break;
      }
      if (table[at] == kPsf2StartSeq) {
        ++at;
        inSequence = true;
        continue;
      }
      // Characters inside a sequence are still decoded, to step over them by their full length,
      // but not mapped.
      const char32_t cp = decodeUtf8(table, at);
      if (!inSequence) addMapping(font, cp, glyph);
    }
  }
}

PsfFont parsePsf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) throw PsfError("PSF1 header is cut short");
  const std::uint8_t mode = bytes[2];
  PsfFont font;
  font.widthPx = 8;
  font.bytesPerRow = 1;
  font.heightPx = bytes[3];
  font.glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
  if (font.heightPx == 0) throw PsfError("PSF1 font with glyphs of no height");
  copyBitmaps(font, bytes, 4);
  // Either flag means that a table follows the glyphs; without them, any bytes left over are
  // ignored.
  if (mode & (kPsf1ModeHasTab | kPsf1ModeHasSeq)) {
    readPsf1Table(font, bytes.subspan(4 + font.bitmaps.size()));
  }
  return font;
}

PsfFont parsePsf2(std::span<const std::uint8_t> bytes) {
  // The fields read below reach up to byte 31, so this check must come first.
  if (bytes.size() < kPsf2HeaderSize) throw PsfError("PSF2 header is cut short");
  const std::uint32_t headerSize = le32(bytes, 8);
  const std::uint32_t flags = le32(bytes, 12);
  const std::uint32_t length = le32(bytes, 16);
  const std::uint32_t charSize = le32(bytes, 20);
  const std::uint32_t height = le32(bytes, 24);
  const std::uint32_t width = le32(bytes, 28);
  if (headerSize < kPsf2HeaderSize || headerSize > bytes.size())
    throw PsfError("bad PSF2 header size");
  // These limits also keep the casts to int lossless and the bitmaps small: at most 65536 glyphs
  // of 64 rows of 8 bytes, 32 MiB.
  if (width == 0 || height == 0 || width > 64 || height > 64 || length == 0 || length > 65536) {
    throw PsfError("PSF2 font with implausible dimensions");
  }
  PsfFont font;
  font.widthPx = static_cast<int>(width);
  font.heightPx = static_cast<int>(height);
  font.glyphCount = static_cast<int>(length);
  font.bytesPerRow = (font.widthPx + 7) / 8;
  // Rounding up gives a 10-pixel row 2 bytes, so with 2 rows charSize must be 4.
  if (charSize != static_cast<std::uint32_t>(font.bytesPerGlyph())) {
    throw PsfError("PSF2 glyph size does not match its width and height");
  }
  // The glyphs start after the header's stated size, which may exceed 32. A successful copy also
  // guarantees that the table's offset below lies within `bytes`.
  copyBitmaps(font, bytes, headerSize);
  if (flags & kPsf2HasUnicodeTable)
    readPsf2Table(font, bytes.subspan(headerSize + font.bitmaps.size()));
  return font;
}

}  // namespace

// `index` must be from 0 to glyphCount - 1. The span points into `bitmaps`, so it must not outlive
// the font or a change to that vector.
std::span<const std::uint8_t> PsfFont::glyph(int index) const {
  return std::span<const std::uint8_t>(bitmaps).subspan(
      static_cast<std::size_t>(index) * bytesPerGlyph(), bytesPerGlyph());
}

std::optional<int> PsfFont::glyphFor(char32_t cp) const {
  const auto found = glyphOf.find(cp);
  if (found == glyphOf.end()) return std::nullopt;
  return found->second;
}

// The lengths are tested before the magic bytes, so even empty input ends in the PsfError below.
PsfFont parsePsf(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 2 && bytes[0] == kPsf1Magic0 && bytes[1] == kPsf1Magic1)
    return parsePsf1(bytes);
  if (bytes.size() >= 4 && std::equal(kPsf2Magic.begin(), kPsf2Magic.end(), bytes.begin())) {
    return parsePsf2(bytes);
  }
  throw PsfError("not a PSF font");
}

std::vector<std::uint8_t> readMaybeGzipped(const std::string& path) {
  // gzread passes files that are not compressed through unchanged.
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) throw PsfError("cannot open " + path);
  std::vector<std::uint8_t> data;
  std::array<std::uint8_t, 65536> chunk{};
  for (;;) {
    const int got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()));
    if (got < 0) {
      // A gzFile does not close itself, so it has to be closed before the throw.
      gzclose(file);
      throw PsfError("cannot read " + path);
    }
    if (got == 0) break;
    // Only the first `got` bytes belong to this read; the rest of the chunk may be left from an
    // earlier one.
    data.insert(data.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  return data;
}

}  // namespace klovix::fontgen
