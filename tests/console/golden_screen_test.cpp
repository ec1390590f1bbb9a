/*
 * Tests the golden-screen comparison itself, using golden files written into a temporary directory
 * instead of the kept ones. One test stores a screen, changes two cells and checks the wording of
 * the report; the other asks for a golden that does not exist. Both skip in update mode, where
 * nothing is compared.
 */
#include "support/golden_screen.hpp"

#include <gtest/gtest.h>

#include "console/temp_directory.hpp"

namespace klovix {
namespace {

using testing::matchesGolden;
using testing::TempDirectory;

// A screen kept as golden, then changed in one cell of row 3: the comparison
// fails and shows that row's expected and actual lines, marked at the column.
TEST(GoldenScreen, DifferenceIsShownRowByRow) {
  if (testing::golden::updating()) GTEST_SKIP() << "KLOVIX_UPDATE_GOLDEN=1 writes, never compares";
  TempDirectory dir;
  TextScreen screen;
  screen.placeCursor(3, 5);
  screen.print("SCORE", Separator::End);
  screen.placeCursor(4, 1);
  screen.print("\xCD\xCD", Separator::End);  // two double rules of the code page
  testing::golden::writeLines(dir.path() / "s.txt", testing::golden::textRows(screen));
  testing::golden::writeLines(dir.path() / "s.colours", testing::golden::colourRows(screen));
  EXPECT_TRUE(matchesGolden(screen, "s", dir.path()));
  // Two empty rows take 2 bytes, the SCORE row 10 and the rules 7, since each becomes three bytes
  // of UTF-8: 19 in all. Trailing blanks are dropped.
  EXPECT_EQ(dir.read("s.txt").substr(0, 19), "\n\n    SCORE\n\u2550\u2550\n");

  // SCORE starts at column 5, so column 7 holds its O.
  screen.cellAt(3, 7).ch = 'X';
  // Colours above 9 are written as letters, a for 10, which makes 26 a q.
  screen.cellAt(4, 2).fg = 26;
  const ::testing::AssertionResult result = matchesGolden(screen, "s", dir.path());
  EXPECT_FALSE(result);
  const std::string message = result.message();
  EXPECT_NE(message.find("  row 3 text, column 7:\n"
                         "    expected |    SCORE|\n"
                         "    actual   |    SCXRE|\n"
                         "                    ^\n"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("  row 4 colours, column 2:\n"
                         "    expected |77777"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("    actual   |7q777"), std::string::npos) << message;
  EXPECT_EQ(message.find("row 1 "), std::string::npos) << message;
}

TEST(GoldenScreen, MissingFileFailsAndSaysHowToWriteIt) {
  if (testing::golden::updating()) GTEST_SKIP() << "KLOVIX_UPDATE_GOLDEN=1 writes, never compares";
  TempDirectory dir;
  const ::testing::AssertionResult result = matchesGolden(TextScreen(), "none", dir.path());
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("KLOVIX_UPDATE_GOLDEN=1"), std::string::npos);
}

}  // namespace
}  // namespace klovix
