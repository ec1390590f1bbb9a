/*
 * Checks the import command, which turns a UTF-8 text file with one word per line into a .FIL word
 * list. The import helper writes words.txt and runs the command on it; the tests then compare the
 * exit status, both output streams and the files in the directory. Status 0 means the list was
 * written or help was shown, 1 that nothing was imported, and 2 that the name or the command line
 * was wrong. Refused lines are named on standard error, while the summary of a successful import
 * goes to standard output.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/teacher/teacher_fixture.hpp"
#include "console/file_size_limit.hpp"
#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;
using testing::wordListBytes;

class ImportTest : public TeacherCommandTest {
 protected:
  // Overwrites words.txt on each call but leaves the list in place, so a second successful import
  // needs --replace or the list removed first. The views in args point into path, which has to
  // live until run returns.
  int import(const std::string& text, std::vector<std::string_view> options = {},
             std::string_view name = "week1", OutputStyle style = kUtf8) {
    dir_.write("words.txt", text);
    const std::string path = (dir_.path() / "words.txt").string();
    std::vector<std::string_view> args = {"import"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    args.push_back(name);
    return run(args, style);
  }
  static constexpr OutputStyle kUtf8{.glyphs = OutputStyle::Glyphs::Unicode};
  // The refusals on standard error, with the text file's path taken off.
  std::vector<std::string> refusals() const {
    // Messages about a line start with the path and a colon, so "<path>:4: holds ..." becomes "4:
    // holds ...". Lines that start otherwise, such as the --strict summary, are left out.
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
    // Directory order is unspecified. Sorted by bytes, capitals come first, so WEEK1.FIL stands
    // before words.txt.
    std::sort(names.begin(), names.end());
    return names;
  }
};

// Accented letters take one byte each and are not upper-cased: the e of café becomes 0x82 behind a
// capital CAF. The literal with the byte-order mark must stay split, because the c and a of caf
// would otherwise be read as more digits of the hex escape.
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
       "\"CAF\x82\"\r\n\"NA\x8BVE\"\r\n"},
      {"exactly 34 characters", std::string(34, 'a'), wordListBytes({std::string(34, 'A')})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An existing list would make the import fail without --replace. Removing a file that is not
    // there, as in the first round, is no error.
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
  EXPECT_EQ(import(text), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"CAT", "DOG"}));
  // Numbers are those of the text file, counted from 1. A tab inside a word is refused, although
  // tabs around a word are trimmed, and 0x1A is refused because it would end the list for its
  // readers.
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

TEST_F(ImportTest, WritesTheBytesMakeFileWritesForTheSameWords) {
  // Runs the real menu as the reference for the bytes. The object is made by hand rather than by
  // TEST_F, so it needs a TestBody of its own to be a complete class.
  class MakeFileRun : public testing::WordListScenario {
   public:
    std::string make(const std::string& keys) {
      runWith(keys);
      return readFile("WEEK1.FIL");
    }
    void TestBody() override {}
  } menu;
  // Key 1 makes a list: its name, the number of words, then the words. The quotes keep the comma
  // inside one typed answer, and the blanks before ice cream are expected to be dropped.
  const std::string made = menu.make(" 1week1\r4\rcat\r  ice cream\r\"a,b\"\rx-ray 2\r0");
  // Stops here if the menu made no list, since there would be nothing to compare with.
  ASSERT_FALSE(made.empty());
  EXPECT_EQ(import("cat\nice cream\na,b\nx-ray 2\n"), 0);
  EXPECT_EQ(dir_.read("WEEK1.FIL"), made);
}

TEST_F(ImportTest, StrictRefusesTheWholeFile) {
  EXPECT_EQ(import("cat\nsay \"hi\"\n", {"--strict"}), 1);
  EXPECT_FALSE(dir_.exists("WEEK1.FIL"));
  // The summary comes last, after the message for the refused line.
  EXPECT_EQ(lines(err()).back(), "klovix import: nothing imported, 1 line refused (--strict)");
  EXPECT_EQ(out(), "");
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
  // The whole directory is compared, so a leftover temporary file would show up too.
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEEK1.FIL", "words.txt"}));
}

TEST_F(ImportTest, NothingToWriteIsAFailure) {
  // Blank lines are skipped, not refused, but a file with nothing else still leaves no word to
  // write.
  EXPECT_EQ(import("\n  \n"), 1);
  EXPECT_EQ(import("\"\"\n"), 1);
  EXPECT_FALSE(dir_.exists("WEEK1.FIL"));
  EXPECT_EQ(run({"import", "/nonexistent/words.txt", "week1"}), 1);
  EXPECT_EQ(err(),
            "klovix import: cannot read /nonexistent/words.txt: No such file or directory\n");
}

TEST_F(ImportTest, BadNamesAndCommandLines) {
  // The names fail for an extension, ten letters, a wildcard, no letters at all, a path, a colon
  // and the parent directory.
  for (const char* name : {"week1.fil", "toolongnam", "a*b", "", "a/b", "x:y", ".."}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(import("cat\n", {}, name), 2);
    EXPECT_EQ(lines(err()).size(), 1u);
    EXPECT_NE(err().find("is not a list name"), std::string::npos);
  }
  // A rejected name must not leave a file of any kind behind.
  EXPECT_EQ(entries(), std::vector<std::string>{"words.txt"});
  EXPECT_EQ(run({"import", "words.txt"}), 2);
  EXPECT_EQ(run({"import", "--force", "words.txt", "week1"}), 2);
  EXPECT_EQ(err(), "klovix import: unknown option --force (klovix import --help)\n");
  EXPECT_EQ(run({"import", "--help"}), 0);
  EXPECT_EQ(out().rfind("Usage: klovix import", 0), 0u);
}

TEST_F(ImportTest, AFullDiskKeepsTheOldListAndLeavesNoTemporaryFile) {
  dir_.write("WEEK1.FIL", wordListBytes({"OLD"}));
  std::string text;
  // The quoted list of these words comes to 248,890 bytes, far beyond the limit of 4096 set below.
  for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i) + "\n";
  dir_.write("words.txt", text);
  int status;
  {
    // The block keeps the limit to the command alone. The import helper cannot be used here, as it
    // would write words.txt, itself over the limit, inside the block.
    testing::FileSizeLimit limit(4096);
    status = run({"import", "--replace", (dir_.path() / "words.txt").string(), "week1"});
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err(), "klovix import: cannot write WEEK1.FIL: Disk full\n");
  EXPECT_EQ(dir_.read("WEEK1.FIL"), wordListBytes({"OLD"}));
  EXPECT_EQ(entries(), (std::vector<std::string>{"WEEK1.FIL", "words.txt"}));
}

}  // namespace
}  // namespace klovix
