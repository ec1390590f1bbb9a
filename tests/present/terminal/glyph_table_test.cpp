/*
 * Checks the table that gives each of the 256 byte values the wide character shown for it.
 * glyphTableForLocale builds it for the locale in force at the call, so each test sets the locale
 * first. UTF-8 can show the glyphs, the C locale forces question marks, and KOI8-R has them at
 * codes that an 8-bit terminal may obey.
 */
#include "present/terminal/glyph_table.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <string>

namespace klovix {
namespace {

class GlyphTableTest : public ::testing::Test {
 protected:
  // A null name only asks for the current locale. The answer is copied because a later setlocale
  // may overwrite the string it points to.
  void SetUp() override { saved_ = std::setlocale(LC_ALL, nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_F(GlyphTableTest, NoByteReachesTheTerminalAsAControlCode) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  const GlyphTable table = glyphTableForLocale();
  for (int byte = 0; byte < 256; ++byte) {
    const wchar_t wc = table[static_cast<std::size_t>(byte)];
    // Refuses the control ranges 0 to 31 and 128 to 159, and 127, which is delete.
    EXPECT_FALSE(wc < 32 || (wc >= 127 && wc < 160)) << "byte " << byte;
  }
  EXPECT_EQ(table['A'], L'A');
  EXPECT_EQ(table[0], L' ');
  EXPECT_EQ(table[1], L'\u263A');
  // Byte 27 is the escape code, so it has to become a glyph or it could start a terminal sequence.
  EXPECT_EQ(table[27], L'\u2190');
  EXPECT_EQ(table[127], L'\u2302');
  EXPECT_EQ(table[219], L'\u2588');
}

TEST_F(GlyphTableTest, GlyphsTheLocaleCannotEncodeShowAsQuestionMarks) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const GlyphTable table = glyphTableForLocale();
  EXPECT_EQ(table['A'], L'A');
  EXPECT_EQ(table[1], L'?');
  EXPECT_EQ(table[219], L'?');
}

// KOI8-R puts box-drawing glyphs at 0x80-0x9F, which a terminal with 8-bit
// controls would act on. The locale is compiled into a directory of the
// test's own, as few systems carry it.
TEST_F(GlyphTableTest, NoGlyphIsWrittenAsAnEightBitControlByte) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("klovix-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string make =
      "localedef -i ru_RU -f KOI8-R '" + (dir / "ru_RU.KOI8-R").string() + "' >/dev/null 2>&1";
  ::setenv("LOCPATH", dir.c_str(), 1);
  // setlocale looks in LOCPATH when it is called, so the variable is set before this, and the
  // locale is tried only once localedef has succeeded.
  if (std::system(make.c_str()) != 0 || std::setlocale(LC_ALL, "ru_RU.KOI8-R") == nullptr) {
    ::unsetenv("LOCPATH");
    std::filesystem::remove_all(dir);
    GTEST_SKIP() << "cannot make a KOI8-R locale (localedef and the locales data)";
  }
  const GlyphTable table = glyphTableForLocale();
  for (int byte = 0; byte < 256; ++byte) {
    const wchar_t wc = table[static_cast<std::size_t>(byte)];
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    // Converts by the current locale, so the bytes tested are those a terminal would receive.
    const std::size_t length = std::wcrtomb(bytes, wc, &state);
    ASSERT_NE(length, static_cast<std::size_t>(-1)) << "byte " << byte;
    for (std::size_t k = 0; k < length; ++k) {
      const auto out = static_cast<unsigned char>(bytes[k]);
      EXPECT_FALSE(out >= 0x80 && out <= 0x9F) << "byte " << byte << " is written as " << int(out);
    }
  }
  EXPECT_EQ(table[196], L'?');       // U+2500, at 0x80 in KOI8-R
  EXPECT_EQ(table[205], L'\u2550');  // at 0xA0: shown
  ::unsetenv("LOCPATH");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace klovix
