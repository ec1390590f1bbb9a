/*
 * Checks menu key 4, which deletes a word list by name. runWith plays the keys from the title
 * screen and returns kScriptEnd when they run out while the program still waits, or 0 when the
 * closing 0 has ended it. Each test then looks at the remaining files, the bell count and the
 * screen.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::NameCase;
using testing::wordListBytes;
using testing::WordListScenario;
using Names = std::vector<std::string>;
using testing::kScriptEnd;

class DeleteFile : public WordListScenario {
 protected:
  DeleteFile() {
    writeFile("WEEK1.FIL", wordListBytes({"CAT"}));
    writeFile("WEEK2.FIL", wordListBytes({"DOG"}));
    // Shares its name with a list, to show that deleting WEEK1 removes the .FIL file alone.
    writeFile("WEEK1.RPT", "");
  }
};

TEST_F(DeleteFile, LowerCaseNameDeletesTheUpperCaseList) {
  // The final 2 opens the listing prompt, whose directory on row 2 must no longer show WEEK1.
  EXPECT_EQ(runWith(" 4week1\r2"), kScriptEnd);
  EXPECT_EQ(wordListFiles(), Names{"WEEK2.FIL"});
  EXPECT_TRUE(exists("WEEK1.RPT"));
  EXPECT_EQ(display.bells(), 0);
  // A name takes 18 columns, and the other 62 must be blank.
  EXPECT_EQ(row(2), "WEEK2   .FIL      " + std::string(62, ' ')) << screenDump();
}

TEST_F(DeleteFile, TheNameCanBeMadeAgainAfterwards) {
  // Deletes WEEK1, then makes it again with one word.
  EXPECT_EQ(runWith(" 4WEEK1\r1week1\r1\rnew\r0"), 0);
  EXPECT_EQ(readFile("WEEK1.FIL"), wordListBytes({"NEW"}));
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(DeleteFile, EmptyAnswerDeletesNothing) {
  EXPECT_EQ(runWith(" 4\r0"), 0);
  EXPECT_EQ(wordListFiles(), (Names{"WEEK1.FIL", "WEEK2.FIL"}));
}

TEST_F(DeleteFile, ListThatMayNotBeDeletedReturnsToTheMenuWithoutAMessage) {
  // A directory with a list's name stands in for a list that cannot be deleted. Unlike a missing
  // name, it brings up no bad-name screen.
  std::filesystem::create_directory(dir_ / "LOCKED.FIL");
  EXPECT_EQ(runWith(" 4locked\r0"), 0);
  EXPECT_TRUE(exists("LOCKED.FIL"));
  EXPECT_EQ(display.bells(), 0);
}

class DeleteFileBadName : public DeleteFile, public ::testing::WithParamInterface<NameCase> {};

TEST_P(DeleteFileBadName, ShowsTheBadNameScreenThenDeleteFileAgain) {
  const std::string name = GetParam().typed;
  EXPECT_EQ(runWith(" 4" + name + "\r"), kScriptEnd);
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name") << screenDump();
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(display.bells(), 1);

  // The run starts again from the title; the added key must bring back the directory and the
  // question.
  EXPECT_EQ(runWith(" 4" + name + "\rk"), kScriptEnd);
  EXPECT_EQ(at(2, 1, 36), "WEEK1   .FIL      WEEK2   .FIL      ") << screenDump();
  EXPECT_EQ(at(5, 1, 44), "Enter NAME of File you want to ( DELETE ) ? ");
  EXPECT_EQ(wordListFiles(), (Names{"WEEK1.FIL", "WEEK2.FIL"}));
}

// The star and WEEK? would match the existing lists if they were expanded, so both lists must
// still be there afterwards.
INSTANTIATE_TEST_SUITE_P(Names, DeleteFileBadName,
                         ::testing::Values(NameCase{"Missing", "week3"}, NameCase{"Star", "*"},
                                           NameCase{"QuestionMark", "WEEK?"},
                                           NameCase{"WithExtension", "WEEK1.FIL"},
                                           NameCase{"NineCharacters", "WEEK1WEEK"}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace klovix
