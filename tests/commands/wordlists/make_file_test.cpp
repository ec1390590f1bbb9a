/*
 * Plays typed key scripts into the list-making command and checks what is left on disk, on the
 * screen, in the bell count and in the exit status. A script picks 1 at the menu, then gives the
 * file name, the number of words and the words, each answer ended by \r. A script that finishes
 * with 0 at the main menu must return 0, which shows that the keys were used up exactly where
 * expected. A script that runs out earlier returns kScriptEnd and leaves the screen as it stood,
 * so the screen tests stop their keys at the moment they want to look at. The parameterized suites
 * send tables of entries and of refused names down the same path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::kScriptEnd;
using testing::NameCase;
using testing::repeated;
using testing::wordListBytes;
using testing::WordListScenario;

class MakeFile : public WordListScenario {};

TEST_F(MakeFile, WritesEachWordUpperCasedAndReturnsToTheMenu) {
  // The blanks around each answer are dropped, but the one inside "ice cream" stays, and lower
  // case becomes capitals in both the words and the file name.
  EXPECT_EQ(runWith(" 1week1\r3\r  cat  \rDog\r   ice cream   \r0"), 0);
  EXPECT_EQ(readFile("WEEK1.FIL"), wordListBytes({"CAT", "DOG", "ICE CREAM"}));
  EXPECT_EQ(display.bells(), 0);
  EXPECT_TRUE(showsMainMenu()) << screenDump();
}

TEST_F(MakeFile, TheTwoWordExampleIsTwentyBytes) {
  EXPECT_EQ(runWith(" 1week1\r2\rcat\rICE CREAM\r0"), 0);
  // Spelled out in hex so that the format is pinned without the wordListBytes helper: CAT takes 3
  // letters, 2 quotes and CR LF, 7 bytes in all, and ICE CREAM takes 9 + 4 = 13, which gives 20.
  const std::string expected =
      "\x22\x43\x41\x54\x22\x0D\x0A\x22\x49\x43\x45\x20\x43\x52\x45\x41\x4D\x22\x0D\x0A";
  EXPECT_EQ(expected.size(), 20u);
  EXPECT_EQ(readFile("WEEK1.FIL"), expected);
}

// Everything typed after the name; each script ends with "0" at the main
// menu, so a missing or an extra key wait shows as another exit status.
struct EntryCase {
  const char* name;
  std::string keys;
  // nullptr and "" are different expectations: a count of 0 must leave no file, while a count of
  // 0.5 must leave a list without a single byte.
  const char* bytes;  // nullptr: no file is left
  int bells;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EntryCase. It makes a failure report show the case name instead of the raw bytes of the struct.
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class MakeFileEntry : public WordListScenario, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(MakeFileEntry, AsksAndWrites) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(runWith(" 1week1\r" + c.keys + "0"), 0) << screenDump();
  if (c.bytes) {
    EXPECT_EQ(readFile("WEEK1.FIL"), c.bytes);
  } else {
    EXPECT_FALSE(exists("WEEK1.FIL"));
  }
  EXPECT_EQ(display.bells(), c.bells);
}

// 17 letters twice make 34, the longest word accepted; the cases add one "x" to get the first
// length that is refused.
const std::string k34 = repeated("abcdefghijklmnopq", 2);

// The bell count tells two kinds of refusal apart. A negative count, a word of the wrong length
// and a word with a quote inside ring once per refusal, so the empty and the blank word together
// give 2. A count that is no number and a comma outside quotes are read again in silence. After
// the word of 35 letters the script needs an extra "k" to leave the message screen, and only then
// types "ok". The fraction is cut off: 2.5 asks for two words and 0.5 for none.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeFileEntry,
    ::testing::Values(
        EntryCase{"CountZero", "0\r", nullptr, 0}, EntryCase{"CountEnterAlone", "\r", nullptr, 0},
        EntryCase{"CountWithFractionAsksForItsWholePart", "2.5\ra\rb\r", "\"A\"\r\n\"B\"\r\n", 0},
        EntryCase{"CountBelowOneLeavesAnEmptyList", "0.5\r", "", 0},
        EntryCase{"NegativeCountIsAskedAgain", "-1\r1\rx\r", "\"X\"\r\n", 1},
        EntryCase{"CountNotANumberIsReadAgain", "two\r1\rx\r", "\"X\"\r\n", 0},
        EntryCase{"WordOf34Characters", "1\r" + k34 + "\r",
                  "\"ABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQ\"\r\n", 0},
        EntryCase{"QuotesDoNotCountTowardsTheLength", "1\r  \"" + k34 + "\"  \r",
                  "\"ABCDEFGHIJKLMNOPQABCDEFGHIJKLMNOPQ\"\r\n", 0},
        EntryCase{"WordOf35CharactersIsAskedAgain", "1\r" + k34 + "x\rk" + "ok\r", "\"OK\"\r\n", 1},
        EntryCase{"EmptyAndBlankWordsAreAskedAgain", "1\r\r   \rx\r", "\"X\"\r\n", 2},
        EntryCase{"QuotedWordKeepsBlanksAndComma", "1\r\" ice, cream \"\r", "\" ICE, CREAM \"\r\n",
                  0},
        EntryCase{"CommaOutsideQuotesIsReadAgain", "1\rice,cream\rx\r", "\"X\"\r\n", 0},
        EntryCase{"WordWithAQuoteIsRefused", "1\rsay\"hi\rhi\r", "\"HI\"\r\n", 1},
        EntryCase{"NonLettersAreKept", "1\r\"a-1 b'2\"\r", "\"A-1 B'2\"\r\n", 0},
        // e acute takes its capital; i diaeresis has none in the code page.
        EntryCase{"AccentedLettersTakeTheCodePagesCapitals", "1\rcaf\x82 na\x8Bve\r",
                  "\"CAF\x90 NA\x8BVE\"\r\n", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MakeFile, NegativeCountLeavesTheFileEmptyWhileItAsksAgain) {
  // The script stops at the repeated question, which shows that the file is already there, with no
  // bytes in it, before a valid count has been given.
  EXPECT_EQ(runWith(" 1week1\r-1\r"), kScriptEnd);
  EXPECT_TRUE(exists("WEEK1.FIL"));
  EXPECT_EQ(readFile("WEEK1.FIL"), "");
  EXPECT_EQ(display.bells(), 1);
  // The question takes 52 columns, so 28 blanks fill the row to 80: the refused "-1" has been
  // wiped.
  EXPECT_EQ(row(12), " How many Words do you want in File ( WEEK1.FIL ) ? " + std::string(28, ' '))
      << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
}

TEST_F(MakeFile, CountQuestionScreen) {
  EXPECT_EQ(runWith(" 1week1\r12"), kScriptEnd);
  EXPECT_EQ(row(12),
            " How many Words do you want in File ( WEEK1.FIL ) ? 12" + std::string(26, ' '))
      << screenDump();
  // The colour changes with the text: the file name fills columns 39 to 47 in colour 2, the
  // question around it is in 1, and the typed "12" starts in colour 2 at column 53.
  EXPECT_EQ(fg(12, 2), 1);
  EXPECT_EQ(fg(12, 39), 2);
  EXPECT_EQ(fg(12, 47), 2);
  EXPECT_EQ(fg(12, 48), 1);
  EXPECT_EQ(fg(12, 52), 1);
  EXPECT_EQ(fg(12, 53), 2);
  EXPECT_EQ(row(1), std::string(80, ' '));
}

TEST_F(MakeFile, WordEntryScreen) {
  // The count is given but the word is not ended with \r, so the screen is caught while the word
  // is still being typed.
  EXPECT_EQ(runWith(" 1week1\r1\r" + k34), kScriptEnd);
  // The ruler has to line up with the answer below it. The prompt for word 1 is 30 characters, so
  // 34 letters fill columns 31 to 64, and the two bars on row 11 stand at exactly those columns.
  EXPECT_EQ(at(10, 29, 38), "START                             STOP") << screenDump();
  EXPECT_EQ(at(10, 1, 28), std::string(28, ' '));
  EXPECT_EQ(at(11, 31, 34), "|                                |");
  EXPECT_EQ(at(11, 1, 30), std::string(30, ' '));
  EXPECT_EQ(at(12, 1, 30), "  Please Enter Word ( # 1 ) ? ");
  EXPECT_EQ(at(12, 31, 34), k34);
  EXPECT_EQ(at(12, 65, 16), std::string(16, ' '));
  for (int col : {29, 63, 66}) EXPECT_EQ(fg(10, col), 1) << col;
  for (int col : {31, 64}) EXPECT_EQ(fg(11, col), 1) << col;
  EXPECT_EQ(fg(12, 3), 1);
  EXPECT_EQ(fg(12, 22), 1);
  // Columns 23 to 26 hold "# 1 ", the part of the prompt drawn in colour 2; the brackets and the
  // question mark around it stay in colour 1.
  for (int col : {23, 24, 25, 26}) EXPECT_EQ(fg(12, col), 2) << col;
  for (int col : {27, 29}) EXPECT_EQ(fg(12, col), 1) << col;
  EXPECT_EQ(fg(12, 31), 2);
  EXPECT_EQ(bg(12, 31), 0);
}

TEST_F(MakeFile, AnswersFromWordTenStartOneColumnFurtherRight) {
  std::string words;
  // Nine one-letter words use up the numbers 1 to 9. The second digit of 10 then makes the prompt
  // 31 characters long, so the answer starts at column 32 instead of 31.
  for (int i = 1; i <= 9; ++i) words += "w\r";
  EXPECT_EQ(runWith(" 1week1\r10\r" + words + "abc"), kScriptEnd);
  EXPECT_EQ(at(12, 1, 34), "  Please Enter Word ( # 10 ) ? abc") << screenDump();
  EXPECT_EQ(fg(12, 25), 2);
  EXPECT_EQ(fg(12, 32), 2);
}

TEST_F(MakeFile, TooLongWordScreen) {
  // No key follows the \r, so the script runs out at the key wait of the message screen. The word
  // has been refused by then and the file still holds nothing.
  EXPECT_EQ(runWith(" 1week1\r1\r" + k34 + "x\r"), kScriptEnd);
  EXPECT_EQ(row(12), std::string(26, ' ') + "Must use 1 to 34 letters ONLY" + std::string(25, ' '))
      << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(row(14), std::string(31, ' ') + "Hit Key to Continue" + std::string(30, ' '));
  EXPECT_EQ(fg(12, 27), 2);
  EXPECT_EQ(fg(14, 32), 2);
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(readFile("WEEK1.FIL"), "");
}

TEST_F(MakeFile, TooLongWordAsksForTheSameNumberAgain) {
  // The "k" leaves the message screen. The prompt must then show # 2 again: a refused word does
  // not use up its number, and the accepted first word is not asked for again.
  EXPECT_EQ(runWith(" 1week1\r2\ra\r" + k34 + "x\rk"), kScriptEnd);
  EXPECT_EQ(at(12, 1, 30), "  Please Enter Word ( # 2 ) ? ") << screenDump();
  EXPECT_EQ(at(10, 29, 5), "START");
}

TEST_F(MakeFile, CommaOutsideQuotesAsksToRedoTheLine) {
  // Unlike a word of the wrong length, this line stays on the screen with its text, the request to
  // redo it comes two rows below, and no bell rings.
  EXPECT_EQ(runWith(" 1week1\r1\rice,cream\r"), kScriptEnd);
  EXPECT_EQ(at(12, 1, 39), "  Please Enter Word ( # 1 ) ? ice,cream") << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(row(14), "Redo from start" + std::string(65, ' '));
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(MakeFile, RefusedWordIsAskedForOnAFreshScreen) {
  EXPECT_EQ(runWith(" 1week1\r1\rsay\"hi\r"), kScriptEnd);
  // The prompt takes 30 columns and the other 50 must be blank, so the refused text is gone. No
  // key was needed to get here, whereas a word that is too long waits for one.
  EXPECT_EQ(row(12), "  Please Enter Word ( # 1 ) ? " + std::string(50, ' ')) << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(MakeFile, EmptyWordAsksForTheSameNumberAgain) {
  // The second \r in a row is an empty answer to word 2. It rings the bell and brings the same
  // prompt back without a key wait.
  EXPECT_EQ(runWith(" 1week1\r2\ra\r\r"), kScriptEnd);
  EXPECT_EQ(at(12, 1, 30), "  Please Enter Word ( # 2 ) ? ") << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(display.bells(), 1);
}

class MakeFileWarning : public WordListScenario {
 protected:
  // The second entry has a leading blank, small letters and no quotes, so a rewrite in the usual
  // quoted capitals would change the bytes and be noticed.
  static constexpr const char* kExisting = "\"CAT\"\r\n dog\r\n";
  MakeFileWarning() { writeFile("WEEK1.FIL", kExisting); }
};

TEST_F(MakeFileWarning, Screen) {
  EXPECT_EQ(runWith(" 1week1\r"), kScriptEnd);
  EXPECT_EQ(at(8, 32, 19), "W  A  R  N  I  N  G") << screenDump();
  EXPECT_EQ(fg(8, 32), 31);
  EXPECT_EQ(at(12, 26, 29), "File WEEK1.FIL already exists");
  EXPECT_EQ(fg(12, 26), 2);
  // The name inside the message fills columns 31 to 39 and has its own colour; the words on both
  // sides of it use colour 2.
  EXPECT_EQ(fg(12, 31), 1);
  EXPECT_EQ(fg(12, 39), 1);
  EXPECT_EQ(fg(12, 41), 2);
  EXPECT_EQ(at(14, 26, 29), "You can't overwrite this file");
  EXPECT_EQ(at(16, 26, 30), "You must delete the file first");
  EXPECT_EQ(at(18, 26, 30), "Please choose No.# 4 from menu");
  for (int r : {14, 16, 18}) EXPECT_EQ(fg(r, 26), 2) << r;
  EXPECT_EQ(at(23, 32, 19), "HIT KEY TO CONTINUE");
  EXPECT_EQ(fg(23, 32), 1);
  for (int r : {1, 9, 10, 11, 13, 15, 17, 19, 20, 21, 22, 24})
    EXPECT_EQ(row(r), std::string(80, ' ')) << r;
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(readFile("WEEK1.FIL"), kExisting);
}

TEST_F(MakeFileWarning, OneKeyReturnsToTheMenuWithTheListUnchanged) {
  // Typing the name in capitals reaches the same file as the small letters above. One key, "k",
  // leaves the warning, and the 0 after it is already read by the main menu.
  EXPECT_EQ(runWith(" 1WEEK1\rk0"), 0);
  EXPECT_EQ(readFile("WEEK1.FIL"), kExisting);
  EXPECT_EQ(display.bells(), 1);
}

class MakeFileBadName : public WordListScenario, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MakeFileBadName, ShowsTheBadNameScreenThenTheListingAgain) {
  const std::string name = GetParam().typed;
  // Gives the listing one entry, so that the screen after the key has something to show and the
  // final check can prove that the refused name created no file beside it.
  writeFile("OLD.FIL", "");
  EXPECT_EQ(runWith(" 1" + name + "\r"), kScriptEnd);
  EXPECT_EQ(row(12), std::string(32, ' ') + "Bad  File  Name" + std::string(33, ' '))
      << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(row(14), std::string(27, ' ') + "Please hit key to Re-Enter" + std::string(27, ' '));
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(display.bells(), 1);

  // The same keys are played again with one more, because the first run ended at the message; the
  // added "k" moves on to the listing and the name question.
  EXPECT_EQ(runWith(" 1" + name + "\rk"), kScriptEnd);
  EXPECT_EQ(at(2, 1, 18), "OLD     .FIL      ") << screenDump();
  EXPECT_EQ(at(5, 1, kQuestion.size()), kQuestion);
  EXPECT_EQ(findRow("Bad"), 0);
  EXPECT_EQ(wordListFiles(), std::vector<std::string>{"OLD.FIL"});
}

// Nine characters is one more than the longest name accepted. WEEK1.FIL is refused because the
// extension must not be typed. The comma is put in quotes so that it arrives as part of the name.
INSTANTIATE_TEST_SUITE_P(
    Names, MakeFileBadName,
    ::testing::Values(
        NameCase{"NineCharacters", "abcdefghi"}, NameCase{"WithExtension", "WEEK1.FIL"},
        NameCase{"Dot", "a.b"}, NameCase{"Star", "*"}, NameCase{"QuestionMark", "WEEK?"},
        NameCase{"Slash", "a/b"}, NameCase{"Backslash", "a\\b"}, NameCase{"Plus", "a+b"},
        NameCase{"Colon", "a:b"}, NameCase{"Semicolon", "a;b"}, NameCase{"LessThan", "a<b"},
        NameCase{"Equals", "a=b"}, NameCase{"GreaterThan", "a>b"}, NameCase{"Brackets", "a[b]"},
        NameCase{"Bar", "a|b"}, NameCase{"QuotedComma", "\"a,b\""}, NameCase{"InnerQuote", "a\"b"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MakeFile, NameOfEightCharactersIsAccepted) {
  // A count of 0.5 creates the list without asking for any word, which keeps the script down to
  // the name under test.
  EXPECT_EQ(runWith(" 1abcdefgh\r0.5\r0"), 0) << screenDump();
  EXPECT_EQ(wordListFiles(), std::vector<std::string>{"ABCDEFGH.FIL"});
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(MakeFile, EmptyNameReturnsToTheMenuWithNothingCreated) {
  // No answer and an answer of blanks alone must act alike: straight back to the menu, with no
  // message and no key wait before the 0.
  for (const char* keys : {" 1\r0", " 1    \r0"}) {
    EXPECT_EQ(runWith(keys), 0) << keys;
    EXPECT_TRUE(wordListFiles().empty()) << keys;
  }
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(MakeFile, CountZeroLeavesTheNameOutOfTheNextListing) {
  EXPECT_EQ(runWith(" 1week1\r0\r2"), kScriptEnd);
  // With no file to list the question stands on row 3; the one entry in the bad-name test pushes
  // it down to row 5.
  EXPECT_EQ(at(3, 1, kQuestion.size()), kQuestion) << screenDump();
}

}  // namespace
}  // namespace klovix
