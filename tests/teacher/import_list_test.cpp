/*
 * Feeds small texts to the import command and checks the exit status, the bytes of the list it
 * makes and each message. ImportTest::import writes the text to words.txt, runs the command on it
 * and returns the status; refusals() and entries() then show what that run said about the text's
 * lines and what the directory holds. Status 0 means a list was made or could be made, 1 that none
 * was, 2 that the command line or list name was bad. Within one test the directory is kept between
 * runs, so an earlier list must be removed or replaced before the next import.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "console/file_size_limit.hpp"
#include "support/word_list_scenario.hpp"
#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;
using testing::wordListBytes;

// Adds to the teacher fixture a way to import a text held in a string, and two views of the
// result.
class ImportTest : public TeacherCommandTest {
 protected:
  // Overwrites words.txt on each call. The options go before the path and the list name, and the
  // default list is WEEK1.FIL. The style defaults to UTF-8 output, so messages can show accented
  // letters as they are.
  int import(const std::string& text, std::vector<std::string_view> options = {},
             std::string_view name = "week1", OutputStyle style = kUtf8) {
    dir_.write("words.txt", text);
    // The argument list holds views, so this string has to live until run returns.
    const std::string path = (dir_.path() / "words.txt").string();
    std::vector<std::string_view> args = {"import"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    args.push_back(name);
    return run(args, style);
  }
  // Default arguments are looked up in the complete class, so import may name this constant before
  // it is declared.
  static constexpr OutputStyle kUtf8{.glyphs = OutputStyle::Glyphs::Unicode};
  // The refusals on standard error, with the text file's path taken off.
  std::vector<std::string> refusals() const {
    // Keeps the lines that start with the text's path and a colon, cut to the form "2: has 35
    // characters, more than 34". Headings and sentences left out are among them; lines that start
    // with "klovix import:" are not.
    std::vector<std::string> result;
    const std::string prefix = (dir_.path() / "words.txt").string() + ":";
    for (const std::string& line : lines(err())) {
      if (line.rfind(prefix, 0) == 0) result.push_back(line.substr(prefix.size()));
    }
    return result;
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
      names.push_back(e.path().filename().string());
    // A directory is listed in no set order. Sorting by bytes puts capitals first, so WEEK1.FIL
    // comes before words.txt.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// A lone CR ends a line as LF and CR LF do, and blanks and tabs at the edges are dropped. The
// byte-order mark does not become part of the first word. The accented e turns into its capital,
// byte 0x90, while the i with two dots stays the small letter, byte 0x8B.
TEST_F(ImportTest, LinesBecomeTheListsBytes) {
  struct Case {
    const char* what;
    std::string text;
    std::string list;
  } const cases[] = {
      {"every line end", "cat\r\ndog\nfox\rant", wordListBytes({"CAT", "DOG", "FOX", "ANT"})},
      {"blank lines and blanks around words", "\r\n  ice cream \t\n\n   \n\tcat\r\n\r\n",
       wordListBytes({"ICE CREAM", "CAT"})},
      {"upper-cased as the program does", "Mixed Case 42!", wordListBytes({"MIXED CASE 42!"})},
      {"commas kept whole", "ice,cream", wordListBytes({"ICE,CREAM"})},
      {"a byte-order mark and accents in UTF-8",
       "\xEF\xBB\xBF"
       "caf\xC3\xA9\nna\xC3\xAFve",
       "\"CAF\x90\"\r\n\"NA\x8BVE\"\r\n"},
      {"exactly 34 characters", std::string(34, 'a'), wordListBytes({std::string(34, 'A')})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without --replace an import refuses a list that exists, so the one from the case before has
    // to go. Removing a file that is not there is no error.
    std::filesystem::remove(dir_.path() / "WEEK1.FIL");
    EXPECT_EQ(import(c.text), 0) << err();
    EXPECT_EQ(dir_.read("WEEK1.FIL"), c.list);
    EXPECT_EQ(err(), "");
  }
}

TEST_F(ImportTest, RefusedLinesAreReportedAndTheOthersImported) {
  const std::string text = std::string("cat\n") +         // 1
                           std::string(35, 'x') + "\n" +  // 2
                           "say \"hi\"\n" +               // 3
                           "tab\there\n" +                // 4
                           "\xE6\x97\xA5\n" +             // 5: a CJK character
                           "caf\xE9\n" +                  // 6: Latin-1, not UTF-8
                           "end\x1A"
                           "mark\n" +        // 7
                           "\xC0\xAF\n" +    // 8: an overlong slash
                           "c\xC2\xA7v\n" +  // 9: the section sign, kept on byte 0x15
                           "dog\n";          // 10
  // Refused lines alone do not make the import fail: two of the ten lines are good, so the status
  // is 0.
  EXPECT_EQ(import(text), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"CAT", "DOG"}));
  EXPECT_EQ(refusals(), (std::vector<std::string>{
                            "2: has 35 characters, more than 34",
                            "3: holds a double quote",
                            "4: holds a control character (U+0009)",
                            "5: holds \xE6\x97\xA5 (U+65E5), which the program's character set "
                            "does not have",
                            "6: not UTF-8 text",
                            "7: holds a control character (U+001A)",
                            "8: not UTF-8 text",
                            "9: holds \xC2\xA7 (U+00A7), which the program's character set "
                            "keeps on a control code",
                        }));
  EXPECT_EQ(out(), "WEEK1.FIL: 2 words (8 lines refused)\n");
}

// A list copied out of a word processor: what a teacher means by each line.
TEST_F(ImportTest, DocumentLinesBecomeTheWordsTheTeacherMeant) {
  // A mark counts as numbering or a bullet when a blank and a word follow it, so "-ing" and "10."
  // stay whole. Four words make a heading where three are still an entry, and a closing colon
  // makes one at any length shown here. The summary counts lines, not characters: two curly marks
  // in one line are one line made plain. A numbered heading counts as a heading and not as
  // numbering removed.
  struct Case {
    const char* what;
    std::string line;
    std::string word;  // empty: left out
    std::string summary;
  } const cases[] = {
      {"numbered with a point", "1. because", "BECAUSE", " (numbering removed from 1 line)"},
      {"numbered with a bracket and a tab", "12)\tbeautiful", "BEAUTIFUL",
       " (numbering removed from 1 line)"},
      {"lettered", "b) friend", "FRIEND", " (numbering removed from 1 line)"},
      {"dash bullet", "- said", "SAID", " (bullets removed from 1 line)"},
      {"en dash bullet", "\xE2\x80\x93 necessary", "NECESSARY", " (bullets removed from 1 line)"},
      {"em dash bullet", "\xE2\x80\x94 which", "WHICH", " (bullets removed from 1 line)"},
      {"round bullet", "\xE2\x80\xA2 their", "THEIR", " (bullets removed from 1 line)"},
      {"star bullet", "* there", "THERE", " (bullets removed from 1 line)"},
      {"no blank after the mark: part of the word", "-ing", "-ING", ""},
      {"a point inside a word", "a.m.", "A.M.", ""},
      {"a number alone", "10.", "10.", ""},
      {"curly apostrophe", "don\xE2\x80\x99t", "DON'T", " (punctuation made plain in 1 line)"},
      {"left quote and modifier apostrophe", "\xE2\x80\x98tis o\xCA\xBC", "'TIS O'",
       " (punctuation made plain in 1 line)"},
      {"dashes inside a word", "x\xE2\x80\x93ray", "X-RAY", " (punctuation made plain in 1 line)"},
      {"no-break spaces, around and inside",
       "\xC2\xA0ice\xC2\xA0"
       "cream\xC2\xA0",
       "ICE CREAM", " (punctuation made plain in 1 line)"},
      {"three words are still an entry", "ice cream cone", "ICE CREAM CONE", ""},
      {"a heading of four words", "Week 1 Spelling Words", "", " (1 heading left out)"},
      {"a heading by its colon", "Words:", "", " (1 heading left out)"},
      {"a sentence", "Write each word three times.", "", " (1 sentence left out)"},
      {"a numbered heading", "1. Words for Monday:", "", " (1 heading left out)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir_.path() / "WEEK1.FIL");
    // The leading "cat" gives the import a word to write even when the tested line is left out;
    // with none it would fail.
    EXPECT_EQ(import("cat\n" + c.line + "\n"), 0) << err();
    EXPECT_EQ(dir_.read("WEEK1.FIL"),
              wordListBytes(c.word.empty() ? std::vector<std::string>{"CAT"}
                                           : std::vector<std::string>{"CAT", c.word}));
    EXPECT_EQ(out(), "WEEK1.FIL: " + std::string(c.word.empty() ? "1 word" : "2 words") +
                         c.summary + "\n");
  }
}

TEST_F(ImportTest, AWeekListFromAWordProcessor) {
  const std::string week1 =
      "Week 1 Spelling Words\n"
      "1. because\n"
      "2) beautiful\n"
      "\xE2\x80\x93 necessary\n"
      "don\xE2\x80\x99t\n"
      "caf\xC3\xA9\n"
      "\xE6\x97\xA5\n";
  EXPECT_EQ(import(week1), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"),
            "\"BECAUSE\"\r\n\"BEAUTIFUL\"\r\n\"NECESSARY\"\r\n\"DON'T\"\r\n\"CAF\x90\"\r\n");
  // Of seven lines, five become words: two lose a number, one a dash, one has its apostrophe
  // changed, and one needs no change that is counted. The heading and the line in Chinese script
  // make up the rest.
  EXPECT_EQ(out(),
            "WEEK1.FIL: 5 words (numbering removed from 2 lines, bullets removed from 1 line, "
            "punctuation made plain in 1 line, 1 heading left out, 1 line refused)\n");
  EXPECT_EQ(
      refusals(),
      (std::vector<std::string>{
          "1: looks like a heading, left out: \"Week 1 Spelling Words\"",
          "7: holds \xE6\x97\xA5 (U+65E5), which the program's character set does not have"}));

  // --keep-all: every line as it is, the heading and the numbers included.
  EXPECT_EQ(import(week1, {"--keep-all", "--replace"}), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"),
            wordListBytes({"WEEK 1 SPELLING WORDS", "1. BECAUSE", "2) BEAUTIFUL", "- NECESSARY",
                           "DON'T", "CAF\x90"}));
  EXPECT_EQ(out(), "WEEK1.FIL: 6 words (punctuation made plain in 2 lines, 1 line refused)\n");
}

TEST_F(ImportTest, DryRunShowsTheWordsAndWritesNothing) {
  dir_.write("WEEK1.FIL", wordListBytes({"OLD"}));
  // The existing list is no obstacle, since nothing is written. The words go to standard output
  // and the summary to standard error, so the words can be taken by themselves.
  EXPECT_EQ(import("Spelling words for the week\n1. cat\ncaf\xC3\xA9\n", {"--dry-run"}), 0);
  EXPECT_EQ(out(), "CAT\nCAF\xC3\x89\n");
  EXPECT_EQ(lines(err()).back(),
            "klovix import: WEEK1.FIL would have 2 words (numbering removed from 1 line, 1 "
            "heading left out); nothing written (--dry-run)");
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"OLD"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEEK1.FIL", "words.txt"}));
  // Outside a UTF-8 locale the words are shown in ASCII.
  EXPECT_EQ(import("caf\xC3\xA9\n", {"--dry-run"}, "week1", OutputStyle{}), 0);
  EXPECT_EQ(out(), "CAF?\n");
  // A dry run fails like a real one when there is no word to show.
  EXPECT_EQ(import("\n", {"--dry-run"}), 1);
}

// A name means the same file as when it is typed at the menu's prompt.
TEST_F(ImportTest, NamesAreTakenAsTheMenuTakesThemTyped) {
  // The accented e of a name stays small, byte 0x82, though in a word of the list it would become
  // the capital 0x90. Length is counted in characters: five accented letters are ten bytes of
  // UTF-8 but five bytes in the file's name, within the limit of eight.
  struct Case {
    std::string name;
    std::string fileName;
  } const cases[] = {
      {"jos\xC3\xA9", "JOS\x82.FIL"},
      {" ab ", "AB.FIL"},
      {"\xC3\xA9\xC3\xA8\xC3\xAA\xC3\xAB\xC3\xA9", "\x82\x8A\x88\x89\x82.FIL"},
      {"my list", "MY LIST.FIL"},
      {"12345678", "12345678.FIL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(import("cat\n", {}, c.name), 0) << err();
    EXPECT_EQ(dir_.read(c.fileName), wordListBytes({"CAT"}));
    std::filesystem::remove(dir_.path() / c.fileName);
  }
  struct Bad {
    std::string name;
    std::string message;
  } const bad[] = {
      {"   ",
       "klovix import:     is not a list name: 1 to 8 characters, none of . \" * + , / "
       ": ; < = > ? [ \\ ] |"},
      {"week1.fil",
       "klovix import: week1.fil is not a list name: the .FIL is added to it (try "
       "week1)"},
      {"\xC4\x99",
       "klovix import: \xC4\x99 is not a list name: holds \xC4\x99 (U+0119), which the "
       "program's character set does not have"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "klovix import: \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 is "
       "not a list name: 1 to 8 characters, none of . \" * + , / : ; < = > ? [ \\ ] |"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(import("cat\n", {}, b.name), 2);
    EXPECT_EQ(err(), b.message + "\n");
  }
  // A bad name leaves nothing behind, not even a temporary file.
  EXPECT_EQ(entries(), std::vector<std::string>{"words.txt"});
}

// Outside a UTF-8 locale no byte of a file or of the command line reaches
// the terminal as a control code or a byte 0x80-0x9F; in one, control
// characters are shown escaped all the same.
TEST_F(ImportTest, DiagnosticsCarryNoControlBytes) {
  // The second byte of the first character is 0x9B, which a terminal may take by itself as the
  // start of a control sequence; ESC [2J would clear the screen. The literal is split before "b"
  // because a hex escape takes in all hex digits that follow it.
  const std::string text =
      "\xC4\x9B\n"  // 1: not in the code page
      "a\xC2\x9B"
      "b\n"                           // 2: a C1 control
      "Week \x1B[2J one two three\n"  // 3: a heading with an escape
      "\xFF\xFE\n";                   // 4: not UTF-8
  struct Case {
    OutputStyle style;
    std::vector<std::string> said;
  } const cases[] = {
      {OutputStyle{},
       {"1: holds \\xC4\\x9B (U+011B), which the program's character set does not have",
        "2: holds a control character (U+009B)",
        "3: looks like a heading, left out: \"Week \\x1B[2J one two three\"", "4: not UTF-8 text"}},
      {kUtf8,
       {"1: holds \xC4\x9B (U+011B), which the program's character set does not have",
        "2: holds a control character (U+009B)",
        "3: looks like a heading, left out: \"Week \\x1B[2J one two three\"", "4: not UTF-8 text"}},
  };
  for (const Case& c : cases) {
    // Every line is refused or left out, so the status is 1 and no list stands in the way of the
    // second case.
    EXPECT_EQ(import(text, {}, "week1", c.style), 1);
    EXPECT_EQ(refusals(), c.said);
  }
  // The name and the path given are shown the same way.
  EXPECT_EQ(run({"import", "/no/such/\x9B\xC2\x9B", "a\x1B"}, OutputStyle{}), 2);
  EXPECT_EQ(err(),
            "klovix import: a\\x1B is not a list name: holds a control character (U+001B)\n");
  // Even in a UTF-8 locale both the stray 0x9B and the valid two-byte form of U+009B are escaped.
  EXPECT_EQ(run({"import", "/no/such/\x9B\xC2\x9B", "week1"}, kUtf8), 1);
  EXPECT_EQ(err(),
            "klovix import: cannot read /no/such/\\x9B\\xC2\\x9B: No such file or directory\n");
}

TEST_F(ImportTest, AFloodOfLinesLeftOutIsCountedNotShownLineByLine) {
  std::string text = "cat\n";
  // Each round adds a line refused for its quote and a five-word heading, 250 lines in all. The
  // first 100 are shown, then one closing message, which makes 101 lines on standard error; the
  // summary still counts 125 of each.
  for (int i = 0; i < 125; ++i) text += "\"\nnot a word at all\n";
  EXPECT_EQ(import(text), 0);
  EXPECT_EQ(refusals().size(), 100u);
  EXPECT_EQ(lines(err()).size(), 101u);
  EXPECT_EQ(
      lines(err()).back(),
      "klovix import: more lines refused or left out than are shown; the summary counts them");
  EXPECT_EQ(out(), "WEEK1.FIL: 1 word (125 headings left out, 125 lines refused)\n");
}

TEST_F(ImportTest, WritesTheBytesMakeFileWritesForTheSameWords) {
  // Drives the program's own menu with typed keys and returns the list it writes.
  class MakeFileRun : public testing::WordListScenario {
   public:
    std::string make(const std::string& keys) {
      runWith(keys);
      return readFile("WEEK1.FIL");
    }
    // The test framework declares this pure virtual. The empty body lets the scenario be made as a
    // plain object inside another test.
    void TestBody() override {}
  } menu;
  // The keys type "ice cream" after two blanks and put "a,b" in quotes. The text imported below
  // has neither, and the two lists must still agree byte for byte.
  const std::string made = menu.make(" 1week1\r4\rcat\r  ice cream\r\"a,b\"\rx-ray 2\r0");
  // An empty result from the menu would make the comparison below prove nothing.
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(import("cat\nice cream\na,b\nx-ray 2\n"), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"), made);
}

TEST_F(ImportTest, StrictRefusesTheWholeFile) {
  EXPECT_EQ(import("cat\nsay \"hi\"\n", {"--strict"}), 1);
  EXPECT_FALSE(dir_.exists("WEEK1.FIL"));
  EXPECT_EQ(lines(err()).back(), "klovix import: nothing imported, 1 line refused (--strict)");
  EXPECT_EQ(out(), "");
  // This needs no --replace, because the strict run before it wrote no list.
  EXPECT_EQ(import("cat\n", {"--strict"}), 0);
  EXPECT_EQ(out(), "WEEK1.FIL: 1 word\n");
}

TEST_F(ImportTest, AnExistingListIsReplacedOnlyWhenAsked) {
  dir_.write("WEEK1.FIL", wordListBytes({"OLD"}));
  EXPECT_EQ(import("new\n"), 1);
  EXPECT_EQ(err(), "klovix import: WEEK1.FIL already exists (--replace replaces it)\n");
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"OLD"}));
  EXPECT_EQ(import("new\n", {"--replace"}), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"NEW"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEEK1.FIL", "words.txt"}));
}

TEST_F(ImportTest, NothingToWriteIsAFailure) {
  EXPECT_EQ(import("\n  \n"), 1);
  // The line is refused for its quotes, not taken as an empty word, and no other line is left to
  // write.
  EXPECT_EQ(import("\"\"\n"), 1);
  EXPECT_FALSE(dir_.exists("WEEK1.FIL"));
  EXPECT_EQ(run({"import", "/nonexistent/words.txt", "week1"}), 1);
  EXPECT_EQ(err(),
            "klovix import: cannot read /nonexistent/words.txt: No such file or directory\n");
}

TEST_F(ImportTest, BadNamesAndCommandLines) {
  // Some of these are more than misspelt: "a/b" and ".." would point to another place if they were
  // used as paths. "toolongnam" has ten characters.
  for (const char* name : {"week1.fil", "toolongnam", "a*b", "", "a/b", "x:y", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(import("cat\n", {}, name), 2);
    EXPECT_EQ(lines(err()).size(), 1u);
    EXPECT_NE(err().find("is not a list name"), std::string::npos);
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"words.txt"});
  // The list name is missing, so this ends as a bad command line.
  EXPECT_EQ(run({"import", "words.txt"}), 2);
  EXPECT_EQ(run({"import", "--force", "words.txt", "week1"}), 2);
  EXPECT_EQ(err(), "klovix import: unknown option --force (klovix import --help)\n");
  EXPECT_EQ(run({"import", "--help"}), 0);
  EXPECT_EQ(out().rfind("Usage: klovix import", 0), 0u);
}

TEST_F(ImportTest, AFullDiskKeepsTheOldListAndLeavesNoTemporaryFile) {
  dir_.write("WEEK1.FIL", wordListBytes({"OLD"}));
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i) + "\n";
  // Written here and not through import(), because the text is about 189 kB and could not be
  // written under the limit set below.
  dir_.write("words.txt", text);
  int status;
  {
    // The limit holds for the command alone and ends with the block, before the checks run. The
    // list would need about 249 kB, so writing fails part of the way.
    testing::FileSizeLimit limit(4096);
    status = run({"import", "--replace", (dir_.path() / "words.txt").string(), "week1"});
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err(), "klovix import: cannot write WEEK1.FIL: Disk full\n");
  // The old list is whole and no temporary file remains, so the failed write did not go into
  // WEEK1.FIL itself.
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"OLD"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEEK1.FIL", "words.txt"}));
}

}  // namespace
}  // namespace klovix
