#include "present/terminal/glyph_table.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace klovix {
namespace {

class GlyphTableTest : public ::testing::Test {
 protected:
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
    EXPECT_FALSE(wc < 32 || (wc >= 127 && wc < 160)) << "byte " << byte;
  }
  EXPECT_EQ(table['A'], L'A');
  EXPECT_EQ(table[0], L' ');
  EXPECT_EQ(table[1], L'\u263A');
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

}  // namespace
}  // namespace klovix
