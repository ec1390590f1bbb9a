/*
 * Drives the program with scripted keys and compares the screen around the file name prompt: the
 * class path, the word lists four to a line, the bytes free and the question in its colours. The
 * tests put files in the class directory, pass keys to runWith and then read rows, cells and
 * colours, counted from 1. With no lists the question stands on row 3, and each line of lists
 * moves it down. The last tests also compare the files left in the directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::kScriptEnd;
using testing::WordListScenario;

class FileNamePrompt : public WordListScenario {
 protected:
  void writeLists(std::initializer_list<const char*> names) {
    for (const char* name : names) writeFile(name, "\"CAT\"\r\n");
  }
  // Screen rows are 80 columns wide, so the path is padded or cut to that. canonical resolves
  // links, so the real path is expected.
  std::string pathLine() const {
    std::string path = std::filesystem::canonical(dir_).string();
    path.resize(80, ' ');
    return path;
  }
  // The number depends on the disk, so only its form is checked. regex_match must take in the
  // whole row, trailing blanks included.
  void expectBytesFreeLine(int r) const {
    EXPECT_TRUE(std::regex_match(row(r), std::regex(" [0-9]+ Bytes free *"))) << screenDump();
  }
};

TEST_F(FileNamePrompt, WithoutListsShowsThePathLineOnly) {
  // A report is no word list, so it must not bring up the listing.
  writeFile("STUDENT.RPT", "");
  EXPECT_EQ(runWith(" 1"), kScriptEnd);
  EXPECT_EQ(row(1), pathLine()) << screenDump();
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(row(3), "Enter NAME of File you want to ( MAKE ) ? " + std::string(38, ' '));
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(FileNamePrompt, FourListsFillOneLineAndLeaveAnEmptyRow) {
  writeLists({"A.FIL", "BB.FIL", "CCCCCCCC.FIL", "D1.FIL"});
  writeFile("STUDENT.RPT", "");
  EXPECT_EQ(runWith(" 1"), kScriptEnd);
  EXPECT_EQ(row(1), pathLine()) << screenDump();
  // An entry takes 18 columns: the name padded to 8, the extension 4 and a gap of 6. Four make 72,
  // which leaves 8 blanks.
  EXPECT_EQ(row(2), "A       .FIL      BB      .FIL      CCCCCCCC.FIL      D1      .FIL      " +
                        std::string(8, ' '));
  // The fourth entry completes the line, so an empty row follows even without a fifth list.
  EXPECT_EQ(row(3), std::string(80, ' '));
  expectBytesFreeLine(4);
  EXPECT_EQ(row(5), std::string(80, ' '));
  EXPECT_EQ(at(6, 1, kQuestion.size()), kQuestion);
}

TEST_F(FileNamePrompt, FifthListStartsTheNextLine) {
  writeLists({"A.FIL", "B.FIL", "C.FIL", "D.FIL", "E.FIL"});
  EXPECT_EQ(runWith(" 1"), kScriptEnd);
  // The columns are 18 apart, so (col - 1) / 18 gives the entry's index: column 37 gives 2, the
  // letter C.
  for (int col : {1, 19, 37, 55})
    EXPECT_EQ(at(2, col, 5), std::string(1, static_cast<char>('A' + (col - 1) / 18)) + "    ")
        << col;
  EXPECT_EQ(row(3), "E       .FIL      " + std::string(62, ' ')) << screenDump();
  expectBytesFreeLine(4);
  EXPECT_EQ(row(5), std::string(80, ' '));
  EXPECT_EQ(at(6, 1, kQuestion.size()), kQuestion);
}

TEST_F(FileNamePrompt, Colours) {
  writeLists({"WEEK1.FIL"});
  EXPECT_EQ(runWith(" 1ab"), kScriptEnd);
  EXPECT_EQ(fg(1, 1), 9) << screenDump();
  EXPECT_EQ(fg(2, 1), 9);
  // Column 2, because the row starts with a blank.
  EXPECT_EQ(fg(3, 2), 9);
  EXPECT_EQ(at(5, 1, 44), "Enter NAME of File you want to ( MAKE ) ? ab");
  // The question is in colour 1, apart from the verb in columns 34 to 37 and the typed text from
  // column 43 on, which are in colour 2. Columns 33, 39 and 41 check that the change stops at the
  // verb's edges.
  EXPECT_EQ(fg(5, 1), 1);
  EXPECT_EQ(fg(5, 33), 1);
  EXPECT_EQ(fg(5, 34), 2);
  EXPECT_EQ(fg(5, 37), 2);
  EXPECT_EQ(fg(5, 39), 1);
  EXPECT_EQ(fg(5, 41), 1);
  EXPECT_EQ(fg(5, 43), 2);
  EXPECT_EQ(fg(5, 44), 2);
  EXPECT_EQ(bg(5, 43), 0);
}

struct VariantCase {
  const char* key;
  const char* question;
};

TEST_F(FileNamePrompt, EachCommandNamesItsVerbInGreen) {
  const VariantCase cases[] = {
      {"1", "Enter NAME of File you want to ( MAKE ) ? "},
      {"2", "Enter NAME of File you want to ( LIST ) ? "},
      {"3", "Enter NAME of File you want to ( PRINT ) ? "},
      {"4", "Enter NAME of File you want to ( DELETE ) ? "},
  };
  for (const VariantCase& c : cases) {
    EXPECT_EQ(runWith(std::string(" ") + c.key), kScriptEnd);
    const std::string question = c.question;
    EXPECT_EQ(row(3), question + std::string(80 - question.size(), ' ')) << c.key;
    EXPECT_EQ(fg(3, 34), 2) << c.key;
    // Three before the question's length is the closing bracket, whatever the verb: column 39 for
    // MAKE with 42 characters, 40 for PRINT with 43.
    EXPECT_EQ(fg(3, static_cast<int>(question.size()) - 3), 1) << c.key;
  }
}

TEST_F(FileNamePrompt, CommaOutsideQuotesIsReadAgain) {
  // The bare comma splits the line into two values where one is wanted, so the prompt refuses it
  // and asks again.
  EXPECT_EQ(runWith(" 2a,b\r"), kScriptEnd);
  EXPECT_EQ(at(3, 1, 46), "Enter NAME of File you want to ( LIST ) ? a,b ") << screenDump();
  EXPECT_EQ(row(4), std::string(80, ' '));
  EXPECT_EQ(at(5, 1, 15), "Redo from start");
  EXPECT_EQ(display.bells(), 0);
}

// Blanks around a name are dropped even inside quotes, where the line input
// keeps them; a name of blanks alone cancels like Enter alone.
struct BlankNameCase {
  const char* name;
  const char* keys;
  const char* madeFile;  // the one file the command leaves, or ""
  const char* rowText;   // what row `row` shows at the end
  int row;               // 0: the main menu is shown at the end
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in place of the
// struct's raw bytes.
void PrintTo(const BlankNameCase& c, std::ostream* os) { *os << c.name; }

class BlankNames : public FileNamePrompt, public ::testing::WithParamInterface<BlankNameCase> {};

TEST_P(BlankNames, AreNotPartOfTheName) {
  const BlankNameCase& c = GetParam();
  writeFile("KIM.RPT", "");
  runWith(c.keys);
  if (c.row == 0) {
    EXPECT_TRUE(showsMainMenu()) << screenDump();
  } else {
    // Only the start of the row is compared; what follows the expected text does not matter.
    EXPECT_EQ(row(c.row).substr(0, std::string(c.rowText).size()), c.rowText) << screenDump();
  }
  std::set<std::string> names;
  // Comparing the whole directory also catches a stray file, such as one whose name kept its
  // blanks.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.insert(entry.path().filename().string());
  // KLOVIX10.MHZ is expected in each case, although the test does not write it itself.
  std::set<std::string> expected{"KLOVIX10.MHZ", "KIM.RPT"};
  if (*c.madeFile) expected.insert(c.madeFile);
  EXPECT_EQ(names, expected);
}

// The two MakeFile cases that differ after the name show that a name alone leaves no file: 0 at
// the next question leaves nothing, while 1 and a word leave AB.FIL.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlankNames,
    ::testing::Values(BlankNameCase{"ReportLogBlanksOnly", " 5\"   \"\r", "", "", 0},
                      BlankNameCase{"ReportLogBlanksAround", " 5\" lee \"\r", "LEE.RPT",
                                    "                         Report LEE.RPT Is Created", 12},
                      BlankNameCase{"MakeFileBlanksAround", " 1\" ab \"\r0\r", "", "", 0},
                      BlankNameCase{"MakeFileBlanksAroundAWord", " 1\" ab \"\r1\rcat\r", "AB.FIL",
                                    "", 0},
                      BlankNameCase{"TestNameBlanksAround", " 6\" kim\"\r", "",
                                    "Enter NAME of File you want to ( USE ) ? ", 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix
