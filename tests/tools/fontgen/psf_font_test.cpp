/*
 * Feeds parsePsf fonts assembled byte by byte in memory, so that each expected size, mapping and
 * bitmap follows from the builder's arguments. The builders write header, glyphs and, where asked,
 * a Unicode table; the tests then parse the result, or damage it first to see PsfError thrown. The
 * last test goes through real files to compare plain and gzip-compressed reading.
 */
#include "psf_font.hpp"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace klovix::fontgen {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first, the order in which the parser puts 16-bit table values together.
void append16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void append32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void appendUtf8(Bytes& b, const std::string& s) { b.insert(b.end(), s.begin(), s.end()); }

// A PSF1 font of `glyphs` glyphs, 4 rows high, whose glyph g has rows g, g+1,
// g+2, g+3 (mod 256), followed by `table` as raw 16-bit values.
Bytes psf1(int glyphs, std::uint8_t mode, const std::vector<std::uint16_t>& table) {
  // The header is two magic bytes, the mode and the height. Nothing here ties `mode` to `table`,
  // so the caller must set the table flag itself, or leave it out to get a font whose table is
  // ignored.
  Bytes b{0x36, 0x04, mode, 4};
  for (int g = 0; g < glyphs; ++g) {
    for (int r = 0; r < 4; ++r) b.push_back(static_cast<std::uint8_t>(g + r));
  }
  for (std::uint16_t v : table) append16(b, v);
  return b;
}

// A PSF2 font of three glyphs, 10 pixels wide (two bytes a row) and 2 rows
// high, with a header of `headerSize` bytes; glyph g's bytes are all g + 1.
Bytes psf2(std::uint32_t flags, std::uint32_t headerSize = 32) {
  // The magic and the seven 32-bit fields after it make up the 32 bytes of the smallest header.
  Bytes b{0x72, 0xB5, 0x4A, 0x86};
  append32(b, 0);
  append32(b, headerSize);
  append32(b, flags);
  append32(b, 3);   // glyphs
  append32(b, 4);   // bytes per glyph
  append32(b, 2);   // height
  append32(b, 10);  // width
  // Pads a longer header with zeros. A `headerSize` under 32 would cut off fields already written.
  b.resize(headerSize, 0);
  for (int g = 0; g < 3; ++g) b.insert(b.end(), 4, static_cast<std::uint8_t>(g + 1));
  return b;
}

// Builds a table for a 256-glyph font from the entries of its first glyphs. The parser expects a
// separator for every glyph, so the glyphs not given still get an empty entry made of 0xFFFF
// alone.
std::vector<std::uint16_t> psf1TableWith(std::vector<std::vector<std::uint16_t>> entries) {
  entries.resize(256);
  std::vector<std::uint16_t> table;
  for (const auto& entry : entries) {
    table.insert(table.end(), entry.begin(), entry.end());
    table.push_back(0xFFFF);
  }
  return table;
}

TEST(PsfFont, ReadsAPsf1FontWithItsUnicodeTable) {
  // Glyph 0 stands for A and Alpha, glyph 1 for B and, in a sequence, for an
  // A with a combining accent, which must not claim the plain A.
  const auto table = psf1TableWith({{0x41, 0x391}, {0x42, 0xFFFE, 0x41, 0x301}});
  const PsfFont font = parsePsf(psf1(256, 0x02, table));

  EXPECT_EQ(font.widthPx, 8);
  EXPECT_EQ(font.heightPx, 4);
  EXPECT_EQ(font.glyphCount, 256);
  EXPECT_TRUE(font.hasUnicodeTable());
  EXPECT_EQ(font.glyphFor(U'A'), 0);
  EXPECT_EQ(font.glyphFor(U'\u0391'), 0);
  EXPECT_EQ(font.glyphFor(U'B'), 1);
  // The accent occurs only inside glyph 1's sequence, so it gets no mapping of its own.
  EXPECT_EQ(font.glyphFor(U'\u0301'), std::nullopt);
  EXPECT_EQ(font.glyphFor(U'C'), std::nullopt);
  const auto g = font.glyph(200);
  EXPECT_EQ(Bytes(g.begin(), g.end()), (Bytes{200, 201, 202, 203}));
}

TEST(PsfFont, ReadsAPsf1FontOf512GlyphsWithoutATable) {
  const PsfFont font = parsePsf(psf1(512, 0x01, {}));
  EXPECT_EQ(font.glyphCount, 512);
  EXPECT_FALSE(font.hasUnicodeTable());
  // Glyph 511 starts with 511 cut to a byte, 255, which shows that the second half of the glyphs
  // is read from its own place.
  EXPECT_EQ(font.glyph(511)[0], 511 % 256);
}

TEST(PsfFont, ReadsAPsf2FontWithAUtf8Table) {
  // With a 40-byte header, the glyphs are found only if the parser goes by the header's size field
  // and not by a fixed 32.
  Bytes b = psf2(1, 40);
  appendUtf8(b, "A\xC3\xA9\xFF");  // glyph 0: A and e-acute
  // The literal is split after \xFE because a hex escape takes in every hex digit that follows,
  // and B is one.
  appendUtf8(b,
             "\xE2\x96\x91\xFE"
             "B\xCC\x81\xFF");            // glyph 1: light shade; a sequence
  appendUtf8(b, "\xF0\x9F\x98\x80\xFF");  // glyph 2: a four-byte character
  const PsfFont font = parsePsf(b);

  EXPECT_EQ(font.widthPx, 10);
  EXPECT_EQ(font.heightPx, 2);
  // Ten pixels need (10 + 7) / 8 = 2 bytes.
  EXPECT_EQ(font.bytesPerRow, 2);
  EXPECT_EQ(font.glyphCount, 3);
  EXPECT_EQ(font.glyphFor(U'A'), 0);
  EXPECT_EQ(font.glyphFor(U'\u00E9'), 0);
  EXPECT_EQ(font.glyphFor(U'\u2591'), 1);
  // B stands only after the 0xFE that opens a sequence.
  EXPECT_EQ(font.glyphFor(U'B'), std::nullopt);
  EXPECT_EQ(font.glyphFor(U'\U0001F600'), 2);
  const auto g = font.glyph(1);
  EXPECT_EQ(Bytes(g.begin(), g.end()), (Bytes{2, 2, 2, 2}));
}

TEST(PsfFont, ReadsAPsf2FontWithoutATable) {
  const PsfFont font = parsePsf(psf2(0));
  EXPECT_FALSE(font.hasUnicodeTable());
  EXPECT_EQ(font.glyph(2)[3], 3);
}

TEST(PsfFont, RejectsMalformedFiles) {
  const std::vector<std::pair<const char*, Bytes>> cases = {
      {"no magic", Bytes{1, 2, 3, 4, 5, 6}},
      {"PSF1 glyphs cut short",
       [] {
         Bytes b = psf1(256, 0, {});
         // Leaves 1027 bytes where the header and 256 glyphs of 4 rows need 1028.
         b.pop_back();
         return b;
       }()},
      {"PSF1 table cut short", psf1(256, 0x02, {0x41, 0xFFFF})},
      {"PSF2 header cut short", Bytes{0x72, 0xB5, 0x4A, 0x86, 0, 0}},
      {"PSF2 glyph size mismatch",
       [] {
         Bytes b = psf2(0);
         // Byte 20 is the low byte of the bytes-per-glyph field; 5 contradicts 2 rows of 2 bytes.
         b[20] = 5;
         return b;
       }()},
      {"PSF2 table cut short",
       [] {
         Bytes b = psf2(1);
         // One entry for three glyphs, so the table runs out at glyph 1.
         appendUtf8(b, "A\xFF");
         return b;
       }()},
      {"PSF2 bad UTF-8",
       [] {
         Bytes b = psf2(1);
         // 0xC3 opens a two-byte character, but 0xFF cannot continue one. The three separators
         // would be enough for three glyphs, so the fault lies in the decoding and not in the
         // table's length.
         appendUtf8(b, "\xC3\xFF\xFF\xFF");
         return b;
       }()},
  };
  for (const auto& [name, bytes] : cases) {
    EXPECT_THROW(parsePsf(bytes), PsfError) << name;
  }
}

TEST(PsfFont, ReadsCompressedAndPlainFilesAlike) {
  const Bytes font = psf1(256, 0, {});
  // The process id keeps test runs going on at the same time out of each other's directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("klovix_psf_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string plain = (dir / "font.psf").string();
  const std::string packed = (dir / "font.psf.gz").string();
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read back below.
  std::ofstream(plain, std::ios::binary)
      .write(reinterpret_cast<const char*>(font.data()), font.size());
  gzFile gz = gzopen(packed.c_str(), "wb");
  ASSERT_NE(gz, nullptr);
  gzwrite(gz, font.data(), static_cast<unsigned>(font.size()));
  // Closing writes out the compressed data zlib still holds, so it has to come before the reads.
  gzclose(gz);

  EXPECT_EQ(readMaybeGzipped(plain), font);
  EXPECT_EQ(readMaybeGzipped(packed), font);
  EXPECT_THROW(readMaybeGzipped((dir / "none.psf").string()), PsfError);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace klovix::fontgen
