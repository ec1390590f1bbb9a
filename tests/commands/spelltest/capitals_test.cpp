/*
 * Runs the spelling test on words with accented letters and checks that case does not matter for
 * them while the accent itself does. A one-word list is written, the answers are queued after
 * startKeys(), and runTest plays them. The judging tests read the result from the record in
 * ANN.RPT. The display tests look at the word on the graphics and text screens, where capitals
 * must appear however the list stored them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "commands/spelltest/pause_probe.hpp"
#include "commands/spelltest/spelltest_fixture.hpp"
#include "console/font.hpp"

namespace klovix {
namespace {

using testing::PauseProbe;
using testing::SpellTest;

using testing::kDate;
// The single word is asked until it has been right twice: two tries, none wrong, 100 percent.
const std::string kRightTwice = kDate + "\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n";
// One wrong try before the two right ones makes 2 of 3, and 66.67 is cut to 66.
const std::string kWrongFirst = kDate + "\"D-\",66,1,2,3,1,\"WEEK1.FIL\"\r\n";

// Bytes of the code page: \x82 e acute, \x90 E acute, \x8A e grave, \x8B i
// diaeresis (no capital in the code page).
struct CapitalCase {
  const char* name;
  std::string stored;
  std::string typed;
  bool right;
};

void PrintTo(const CapitalCase& c, std::ostream* os) { *os << c.name; }

class AccentedAnswers : public SpellTest, public ::testing::WithParamInterface<CapitalCase> {};

// Lists written before accented capitals were stored, and lists made by
// hand, drill exactly as lists holding the capitals.
TEST_P(AccentedAnswers, AreJudgedWithTheAccentsFoldedToOneCase) {
  const CapitalCase& c = GetParam();
  writeFile("WEEK1.FIL", "\"" + c.stored + "\"\r\n");
  // A right answer needs one more turn; a wrong one needs a key to leave its screen and then two
  // right turns. These later turns type the stored form, so that form must be accepted as well.
  const std::string rest =
      c.right ? "\r" + c.stored + "\rk" : "\rk" + c.stored + "\r" + c.stored + "\rk";
  display.type(startKeys() + c.typed + rest);
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), c.right ? kRightTwice : kWrongFirst);
}

// A hex escape runs on as long as hex digits follow. In "NA\x8BVE" the V ends it, but a letter
// from A to F there would be taken into the code.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccentedAnswers,
    ::testing::Values(CapitalCase{"CapitalsTypedInCapitals", "CAF\x90", "CAF\x90", true},
                      CapitalCase{"CapitalsTypedSmall", "CAF\x90", "caf\x82", true},
                      CapitalCase{"SmallAccentTypedInCapitals", "CAF\x82", "CAF\x90", true},
                      CapitalCase{"SmallAccentTypedSmall", "CAF\x82", "Caf\x82", true},
                      CapitalCase{"HandMadeSmallTypedInCapitals", "caf\x82", "CAF\x90", true},
                      CapitalCase{"LetterWithoutACapital", "NA\x8BVE", "na\x8Bve", true},
                      CapitalCase{"AccentLeftOut", "CAF\x82", "CAFE", false},
                      CapitalCase{"OtherAccent", "CAF\x82", "CAF\x8A", false},
                      CapitalCase{"CapitalForALetterWithout", "NA\x8BVE", "NAIVE", false}),
    [](const auto& info) { return std::string(info.param.name); });

class AccentedWords : public SpellTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // Whether text cell (row, col) of the graphics screen shows `ch` in white.
  static bool showsInWhite(const GraphicsScreen& g, int row, int col, std::uint8_t ch) {
    const auto glyph = glyph8x8(ch);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // A glyph row is one byte with its leftmost pixel in the top bit.
        const bool lit = (glyph[y] & (0x80 >> x)) != 0;
        // Cells count from 1 and pixels from 0, so cell (13, 18) starts at x = 136, y = 96. Unlit
        // pixels must be 0, so other drawing inside the cell fails the check.
        if (g.pixel(8 * (col - 1) + x, 8 * (row - 1) + y) != (lit ? 3 : 0)) return false;
      }
    }
    return true;
  }
};

TEST_P(AccentedWords, AreFlashedInCapitals) {
  writeFile("WEEK1.FIL", std::string("\"") + GetParam() + "\"\r\n");
  PauseProbe probe(display);
  // Must be requested before runTest, as the screen is captured while the test runs.
  probe.keepGraphicsAt(43);  // the flash of the first turn, after 42 circles
  display.type(startKeys() + "CAFE\r");
  runTest(1.0, &probe);
  const GraphicsScreen& flash = probe.graphicsAt(43);
  const std::string word = "CAF\x90";
  // The four letters take columns 18 to 21. The cast is there because \x90 can be negative as a
  // plain char.
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(showsInWhite(flash, 13, 18 + i, static_cast<std::uint8_t>(word[i]))) << i;
}

TEST_P(AccentedWords, AreShownInCapitalsAfterAWrongAnswer) {
  writeFile("WEEK1.FIL", std::string("\"") + GetParam() + "\"\r\n");
  display.type(startKeys() + "CAFE\r");
  runTest();
  EXPECT_EQ(at(8, 6, 29), "You Spelled it  W R O N G !!!");
  // This screen has 40 columns: 17 blanks, 4 letters and 19 blanks.
  EXPECT_EQ(row(13), std::string(17, ' ') + "CAF\x90" + std::string(19, ' '));
}

INSTANTIATE_TEST_SUITE_P(StoredForms, AccentedWords,
                         ::testing::Values("CAF\x90", "CAF\x82", "caf\x82"));

}  // namespace
}  // namespace klovix
