/*
 * Checks menu key 2, which shows a word list as numbered entries, five zones to a row, with a
 * pause between pages and a message at the end. Each test writes a .FIL file, plays keys up to the
 * screen it wants and compares whole rows, for which entryRow builds the expected text. The tests
 * go from layout and colours over paging to files made by hand, and end with data on which reading
 * fails. As elsewhere, kScriptEnd means that the program was still waiting for a key, and 0 that
 * it was left through the menu.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/golden_screen.hpp"
#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::kScriptEnd;
using testing::NameCase;
using testing::numberedWords;
using testing::repeated;
using testing::wordListBytes;
using testing::WordListScenario;
const std::string kBlankRow(80, ' ');

// A row of entries of up to 13 characters, one per print zone, numbered
// from `first`.
std::string entryRow(int first, const std::vector<std::string>& words) {
  std::string text;
  int number = first;
  for (const std::string& word : words) {
    // Each entry starts 14 columns after the one before: with first = 6, entry 9 starts at offset
    // 42, which is column 43. An entry longer than its zone would be cut here, so long words need
    // rows built by hand.
    text.resize(14 * (number - first), ' ');
    // Number and bracket take 6 columns for one digit as for two, which leaves 7 for a word in an
    // entry of 13. Three-digit numbers take one column more.
    text += (number < 10 ? "  " : " ") + std::to_string(number) + " ) " + word;
    ++number;
  }
  text.resize(80, ' ');
  return text;
}

class ListFile : public WordListScenario {};

TEST_F(ListFile, HeaderAndEntriesInPrintZones) {
  writeFile("WEEK1.FIL", wordListBytes({"CAT", "DOG", "ABCDEFG", "EMU", "FOX", "GNU", "HEN", "IBIS",
                                        "JAY", "KOALA", "LYNXCAT", "MOLE"}));
  EXPECT_EQ(runWith(" 2week1\r"), kScriptEnd);
  EXPECT_EQ(row(1), kBlankRow) << screenDump();
  EXPECT_EQ(row(2), std::string(26, ' ') + "FILE -- WEEK1" + std::string(41, ' '));
  // The label FILE -- fills columns 27 to 34 and the list's name starts at 35, each in its own
  // colour.
  for (int col = 27; col <= 34; ++col) EXPECT_EQ(fg(2, col), 9) << col;
  for (int col = 35; col <= 39; ++col) EXPECT_EQ(fg(2, col), 2) << col;
  EXPECT_EQ(row(3), kBlankRow);
  EXPECT_EQ(row(4), std::string(80, '-'));
  EXPECT_EQ(fg(4, 1), 4);
  EXPECT_EQ(fg(4, 80), 4);
  EXPECT_EQ(row(5), entryRow(1, {"CAT", "DOG", "ABCDEFG", "EMU", "FOX"}));
  EXPECT_EQ(row(6), entryRow(6, {"GNU", "HEN", "IBIS", "JAY", "KOALA"}));
  EXPECT_EQ(row(7), entryRow(11, {"LYNXCAT", "MOLE"}));
  EXPECT_EQ(at(6, 45, 1), "9");
  EXPECT_EQ(at(6, 58, 2), "10");
  // The colour changes between the number and its bracket: the second entry starts at column 15,
  // with its digit at 17, the bracket at 19 and the word at 21.
  for (int col : {1, 2, 3, 4, 15, 17}) EXPECT_EQ(fg(5, col), 15) << col;
  for (int col : {5, 6, 7, 9, 19, 21}) EXPECT_EQ(fg(5, col), 1) << col;
  // Row 7 is only partly filled, so one blank row follows it. After a full row the cursor already
  // stands on the next one, and two blank rows come before the message.
  EXPECT_EQ(row(8), kBlankRow);
  EXPECT_EQ(row(9),
            std::string(17, ' ') + "End of FILE, Hit Key to Continue !" + std::string(29, ' '));
  EXPECT_EQ(fg(9, 18), 15);
  EXPECT_EQ(fg(9, 51), 15);
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(ListFile, ListingMatchesItsGolden) {
  // Adds a word with a blank and one of 34 characters to the short ones, so the stored screen also
  // covers entries wider than a zone.
  writeFile("WEEK1.FIL", wordListBytes({"CAT", "DOG", "ABCDEFG", "EMU", "FOX", "GNU", "HEN", "IBIS",
                                        "JAY", "KOALA", "LYNXCAT", "MOLE", "ICE CREAM",
                                        "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGH"}));
  EXPECT_EQ(runWith(" 2week1\r"), kScriptEnd);
  EXPECT_TRUE(testing::matchesGolden(screen(), "word_list_listing"));
}

TEST_F(ListFile, OneKeyAfterTheEndReturnsToTheMenu) {
  writeFile("WEEK1.FIL", wordListBytes({"CAT"}));
  EXPECT_EQ(runWith(" 2WEEK1\rk0"), 0);
  // Listing only reads: the file must hold the same bytes afterwards.
  EXPECT_EQ(readFile("WEEK1.FIL"), wordListBytes({"CAT"}));
}

TEST_F(ListFile, LongWordsSpanZonesAndMayLeaveTheirNumber) {
  const std::string w20 = "ABCDEFGHIJKLMNOPQRST";
  const std::string w34 = repeated("0123456789ABCDEFG", 2);
  writeFile("LONG.FIL", wordListBytes({w20, "B", w34, "D"}));
  EXPECT_EQ(runWith(" 2long\r"), kScriptEnd);
  // Entry 1 is 6 + 20 = 26 columns long and runs into the second zone, so entry 2 starts in the
  // third, at column 29. Entry 3 starts at 43, and its word would reach from 49 to 82; it moves to
  // the next row as a whole and leaves its number behind.
  std::string row5 = "  1 ) " + w20 + "  " + "  2 ) B" + std::string(7, ' ') + "  3 ) ";
  row5.resize(80, ' ');
  EXPECT_EQ(row(5), row5) << screenDump();
  // The word ends in column 34, so entry 4 goes to the next free zone, at column 43.
  std::string row6 = w34 + std::string(8, ' ') + "  4 ) D";
  row6.resize(80, ' ');
  EXPECT_EQ(row(6), row6);
  EXPECT_EQ(at(8, 18, 11), "End of FILE");
}

TEST_F(ListFile, EntryEndingInColumn80LeavesNoEmptyRow) {
  // The fifth zone starts at column 57, and 6 + 18 = 24 columns from there end exactly in column
  // 80. The sixth entry must follow on the very next row.
  const std::string w18 = "ABCDEFGHIJKLMNOPQR";
  writeFile("FULL.FIL", wordListBytes({"A", "B", "C", "D", w18, "F"}));
  EXPECT_EQ(runWith(" 2full\r"), kScriptEnd);
  EXPECT_EQ(row(5), entryRow(1, {"A", "B", "C", "D"}).substr(0, 56) + "  5 ) " + w18)
      << screenDump();
  EXPECT_EQ(row(6), entryRow(6, {"F"}));
}

TEST_F(ListFile, EmptyListShowsTheHeaderAndTheEndMessage) {
  writeFile("EMPTY.FIL", "");
  EXPECT_EQ(runWith(" 2empty\r"), kScriptEnd);
  EXPECT_EQ(at(2, 27, 13), "FILE -- EMPTY") << screenDump();
  EXPECT_EQ(row(4), std::string(80, '-'));
  EXPECT_EQ(row(5), kBlankRow);
  EXPECT_EQ(row(6), kBlankRow);
  // With no entries the cursor is still at the start of row 5, so two blank rows come first, as
  // after a full row.
  EXPECT_EQ(at(7, 18, 34), "End of FILE, Hit Key to Continue !");
}

TEST_F(ListFile, FiftyWordsFitOnePage) {
  writeFile("WEEK1.FIL", wordListBytes(numberedWords(50)));
  EXPECT_EQ(runWith(" 2week1\r"), kScriptEnd);
  // Five entries a row put 50 words on rows 5 to 14. A full page that is also the end of the list
  // must not pause.
  EXPECT_EQ(row(14), entryRow(46, {"W46", "W47", "W48", "W49", "W50"})) << screenDump();
  EXPECT_EQ(row(15), kBlankRow);
  EXPECT_EQ(row(16), kBlankRow);
  EXPECT_EQ(at(17, 18, 34), "End of FILE, Hit Key to Continue !");
}

TEST_F(ListFile, FiftyOneWordsPauseOnce) {
  writeFile("WEEK1.FIL", wordListBytes(numberedWords(51)));
  EXPECT_EQ(runWith(" 2week1\r"), kScriptEnd);
  EXPECT_EQ(row(14), entryRow(46, {"W46", "W47", "W48", "W49", "W50"})) << screenDump();
  EXPECT_EQ(row(16), kBlankRow);
  EXPECT_EQ(row(17), std::string(24, ' ') + "Hit Key for Next Page !" + std::string(33, ' '));
  EXPECT_EQ(fg(17, 25), 15);
  // The 51st word is what causes the pause, and the end message may not appear before the key.
  EXPECT_EQ(findRow("End of FILE", 18), 0);

  EXPECT_EQ(runWith(" 2week1\rk"), kScriptEnd);
  EXPECT_EQ(at(2, 27, 13), "FILE -- WEEK1") << screenDump();
  EXPECT_EQ(row(4), std::string(80, '-'));
  // The new page repeats the header and starts at row 5 again, but the numbering goes on.
  EXPECT_EQ(row(5), entryRow(51, {"W51"}));
  EXPECT_EQ(row(6), kBlankRow);
  EXPECT_EQ(at(7, 18, 34), "End of FILE, Hit Key to Continue !");

  // One key for the pause and one for the end, then 0 leaves the program.
  EXPECT_EQ(runWith(" 2week1\rkk0"), 0);
}

TEST_F(ListFile, LongListsPauseFifteenTimesAtMostAndThenScroll) {
  writeFile("BIG.FIL", wordListBytes(numberedWords(900)));
  // The 15 keys answer the pauses after entries 50, 100 and so on up to 750. The remaining 150
  // entries fill 30 rows without a stop, so the header scrolls away.
  EXPECT_EQ(runWith(" 2big\r" + repeated("k", 15)), kScriptEnd);
  const int end = findRow("End of FILE, Hit Key to Continue !", 18);
  // Keeps end - 3 at row 1 or below for the checks that follow; findRow gives 0 when the text is
  // missing.
  ASSERT_GT(end, 3) << screenDump();
  EXPECT_EQ(row(end - 1), kBlankRow);
  EXPECT_EQ(row(end - 2), kBlankRow);
  EXPECT_EQ(at(end - 3, 57, 11), " 900 ) W900");
  EXPECT_EQ(findRow("FILE -- BIG", 27), 0)
      << "entries 751 to 900 need more rows than the screen has";
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(ListFile, ShowsWordsAsTheyAreInTheFile) {
  // Written directly, because lists made through the menu hold capitals and would not show whether
  // the listing changes case.
  writeFile("LOWER.FIL", "\"cat\"\r\n\"Ice Cream\"\r\n");
  EXPECT_EQ(runWith(" 2lower\r"), kScriptEnd);
  EXPECT_EQ(at(2, 27, 13), "FILE -- LOWER") << screenDump();
  EXPECT_EQ(row(5), entryRow(1, {"cat", "Ice Cream"}));
}

class ListFileBadName : public WordListScenario, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ListFileBadName, ShowsTheBadNameScreenThenListFileAgain) {
  const std::string name = GetParam().typed;
  writeFile("WEEK1.FIL", wordListBytes({"CAT"}));
  EXPECT_EQ(runWith(" 2" + name + "\r"), kScriptEnd);
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name") << screenDump();
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(display.bells(), 1);

  // After the key, the list prompt returns with its directory, not the main menu.
  EXPECT_EQ(runWith(" 2" + name + "\rk"), kScriptEnd);
  EXPECT_EQ(at(2, 1, 18), "WEEK1   .FIL      ") << screenDump();
  EXPECT_EQ(at(5, 1, 42), "Enter NAME of File you want to ( LIST ) ? ");
}

INSTANTIATE_TEST_SUITE_P(Names, ListFileBadName,
                         ::testing::Values(NameCase{"Missing", "week2"},
                                           NameCase{"NineCharacters", "week1week"},
                                           NameCase{"WithExtension", "week1.fil"},
                                           NameCase{"Star", "*"},
                                           NameCase{"QuestionMark", "week?"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Files made by hand, read by the rules every reader of the program uses.
struct FixtureCase {
  const char* label;
  // A std::string rather than a char pointer, so that the bytes may include NUL.
  std::string bytes;
  std::string row5;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.label; }

class ListFileFixture : public WordListScenario,
                        public ::testing::WithParamInterface<FixtureCase> {};

TEST_P(ListFileFixture, IsReadWordByWord) {
  const FixtureCase& c = GetParam();
  writeFile("HAND.FIL", c.bytes);
  EXPECT_EQ(runWith(" 2hand\r"), kScriptEnd);
  EXPECT_EQ(row(5), c.row5) << screenDump();
  // The words of each case must fit on one partly filled row, since the checks expect a blank row
  // 6 and the end message on row 7.
  EXPECT_EQ(row(6), kBlankRow);
  EXPECT_EQ(at(7, 18, 11), "End of FILE");
  EXPECT_EQ(runWith(" 2hand\rk0"), 0);
}

// The NUL case passes its length, 14, because the string would otherwise end at the first NUL. An
// unquoted comma makes two numbered entries out of one line, while an empty line still uses up a
// number.
INSTANTIATE_TEST_SUITE_P(
    Files, ListFileFixture,
    ::testing::Values(
        // A kept trailing blank would make the first entry 15 long and push the second a zone on.
        FixtureCase{"UnquotedLinesLoseTrailingBlanks", "abcdefg  \r\n  dog\r\n",
                    entryRow(1, {"abcdefg", "dog"})},
        FixtureCase{"CommaSplitsAnUnquotedLine", "cat,dog\r\nemu\r\n",
                    entryRow(1, {"cat", "dog", "emu"})},
        FixtureCase{"QuotedCommaStaysInTheWord", "\"ICE,PIE\"\r\n\"X\"\r\n",
                    entryRow(1, {"ICE,PIE", "X"})},
        FixtureCase{"NoFinalLineEnd", "\"CAT\"\r\n\"DOG\"", entryRow(1, {"CAT", "DOG"})},
        FixtureCase{"EndMarkEndsTheData", std::string("\"CAT\"\r\n\x1A\"DOG\"\r\n"),
                    entryRow(1, {"CAT"})},
        FixtureCase{"EmptyLineIsAnEmptyWord", "\"CAT\"\r\n\r\n\"DOG\"\r\n",
                    entryRow(1, {"CAT", "", "DOG"})},
        FixtureCase{"NulBytesAreDropped", std::string("\"C\0AT\"\r\nd\0og\r\n", 14),
                    entryRow(1, {"CAT", "dog"})}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ListFile, DataEndingInBlanksReturnsToTheMenuWithoutAMessage) {
  // The blanks after the last line end are not yet the end of the data, so the program tries to
  // read another word and fails.
  writeFile("WEEK1.FIL", wordListBytes({"CAT", "DOG"}) + "   ");
  EXPECT_EQ(runWith(" 2week1\r0"), 0);
  EXPECT_TRUE(showsMainMenu()) << screenDump();
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(ListFile, TrappingGoesOnAfterAFailureThatNoTrapHandled) {
  writeFile("WEEK1.FIL", wordListBytes({"CAT", "DOG"}) + "   ");
  // Both listings happen in one run: the first fails and falls back to the menu, and the missing
  // WEEK2 must still reach the bad-name screen.
  EXPECT_EQ(runWith(" 2week1\r2week2\r"), kScriptEnd);
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name") << screenDump();
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(ListFile, GarbageBytesEndTheListingOneWayOrAnother) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    // Fixed seeds give the same bytes on every run, as the standard defines the output of mt19937,
    // so a failure can be repeated from the printed seed.
    std::mt19937 random(seed);
    std::string bytes(3000, ' ');
    // Without an end mark, so that the whole of it is read.
    for (char& b : bytes) {
      const unsigned value = random() & 0xFF;
      b = static_cast<char>(value == 0x1A ? 'x' : value);
    }
    writeFile("JUNK.FIL", bytes);
    // A listing takes at most 15 keys for pauses and one for the end. The spare k keys must do
    // nothing on the menu, so that the 0 still ends the program.
    EXPECT_EQ(runWith(" 2junk\r" + repeated("k", 20) + "0"), 0) << seed;
  }
}

}  // namespace
}  // namespace klovix
