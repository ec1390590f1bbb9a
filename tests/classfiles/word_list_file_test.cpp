/*
 * Checks the word lists of a class: which words a list can hold, how they are written and read
 * back, and which files a directory listing offers. The file tests work on real files in a
 * temporary directory, and a list is closed after writing before the same file number opens it for
 * reading.
 */
#include "classfiles/word_list_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "classfiles/class_directory.hpp"
#include "console/store/file_store.hpp"
#include "console/temp_directory.hpp"

namespace klovix {
namespace {

using testing::TempDirectory;

TEST(WordProblem, RefusesWhatTheListCannotHold) {
  // Lengths 34 and 35 stand on either side of the limit.
  const struct {
    std::string word;
    WordProblem problem;
  } cases[] = {
      {"cat", WordProblem::None},
      {std::string(34, 'A'), WordProblem::None},
      {"", WordProblem::Empty},
      {std::string(35, 'A'), WordProblem::TooLong},
      {"SAY \"HI\"", WordProblem::HoldsQuote},
      // Too long wins over the quote: the user is told the length rule.
      {std::string(34, 'A') + "\"", WordProblem::TooLong},
  };
  for (const auto& c : cases) EXPECT_EQ(wordProblem(c.word), c.problem) << c.word;
}

TEST(WordListFile, WordsWrittenReadBackInOrderUpperCased) {
  TempDirectory dir;
  FileStore files(dir.str());
  files.openOutput(1, wordListFileName("WEEK1"));
  writeWord(files, 1, "cat");
  writeWord(files, 1, "ice cream");
  files.close(1);
  // The raw bytes show that the upper-casing happens on writing, not on reading.
  EXPECT_EQ(dir.read("WEEK1.FIL"), "\"CAT\"\r\n\"ICE CREAM\"\r\n");

  files.openInput(1, "WEEK1.FIL");
  EXPECT_EQ(readWord(files, 1), "CAT");
  EXPECT_EQ(readWord(files, 1), "ICE CREAM");
  EXPECT_TRUE(files.atEnd(1));
  files.close(1);
}

TEST(ClassDirectory, ListsRegularFilesOfTheKindSorted) {
  TempDirectory dir;
  for (const char* name : {"WEEK2.FIL", "WEEK1.FIL", "KIM.RPT", "lower.FIL", "NOTES.TXT"})
    dir.write(name, "");
  std::filesystem::create_directory(dir.path() / "OLD.FIL");
  std::filesystem::create_symlink("WEEK1.FIL", dir.path() / "LINK.FIL");
  std::filesystem::create_symlink("nowhere", dir.path() / "GONE.FIL");

  // A link counts when it leads to a regular file, so LINK.FIL is listed, while the directory and
  // the dangling link are not. lower.FIL is left out too, though its extension matches. WEEK2 was
  // written before WEEK1, so the order comes from sorting.
  EXPECT_EQ(classFiles(dir.str(), FileKind::WordList),
            (std::vector<std::string>{"LINK.FIL", "WEEK1.FIL", "WEEK2.FIL"}));
  EXPECT_EQ(classFiles(dir.str(), FileKind::Report), (std::vector<std::string>{"KIM.RPT"}));
}

}  // namespace
}  // namespace klovix
