/*
 * Runs the real program's import command as a separate process, first from a copy that stands
 * alone in a temporary directory and then from where it was built, and compares exit status and
 * output. Each run is a dry run, so the word list appears on standard output and no word file is
 * written. The test is compiled only when the build names a directory of test documents.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "process.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

namespace fs = std::filesystem;

#ifdef KLOVIX_TEST_DOCUMENTS
// The import loads the document module only for a document or a combining
// accent: copied where no module is, the program imports a plain text as
// ever, and names the missing module for a document. Where the build put
// the modules, it reads the document.
TEST(ImportModuleTest, OnlyADocumentOrAnAccentNeedsTheModule) {
  // The process id keeps test runs that go on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("klovix_import_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path alone = dir / "klovix";
  fs::copy_file(TmuxSession::programPath(), alone);
  const fs::path text = dir / "week.txt";
  // The é here is one precomposed character, while the file below spells it as e followed by
  // U+0301. Each stream is a temporary, closed at the end of its statement, so the file is
  // complete before the program reads it.
  std::ofstream(text) << "Week 3\n1. cat\n2. caf\xC3\xA9\n";
  const fs::path accent = dir / "accent.txt";
  std::ofstream(accent) << "cat\ncafe\xCC\x81\n";
  const std::string docx = std::string(KLOVIX_TEST_DOCUMENTS) + "/week.docx";
  const std::vector<std::string> locale = {"LC_ALL=C.UTF-8"};

  const ProcessResult plain =
      runProcess({alone.string(), "import", "--dry-run", text.string(), "w"}, locale);
  EXPECT_EQ(plain.exitStatus, 0) << plain.err;
  EXPECT_EQ(plain.out, "CAT\nCAF\xC3\x89\n");
  EXPECT_EQ(plain.err, text.string() +
                           ":1: looks like a heading, left out: \"Week 3\"\nklovix import: W.FIL "
                           "would have 2 words (numbering removed from 2 lines, 1 heading left "
                           "out); nothing written (--dry-run)\n");

  const ProcessResult combining =
      runProcess({alone.string(), "import", "--dry-run", accent.string(), "w"}, locale);
  // The accented word is left out and reported by line number, but the other word still comes
  // through.
  EXPECT_EQ(combining.out, "CAT\n");
  EXPECT_NE(combining.err.find(":2: holds a combining accent (U+0301)"), std::string::npos)
      << combining.err;

  const ProcessResult document =
      runProcess({alone.string(), "import", "--dry-run", docx, "w"}, locale);
  EXPECT_EQ(document.exitStatus, 1);
  // The message names both places searched: the program's own directory and lib/klovix beside it.
  EXPECT_EQ(document.err, "klovix import: " + docx +
                              " looks like a zip archive or a document, but documents cannot be "
                              "read here: klovix-documents.so is not installed (looked in " +
                              dir.string() + " or " + dir.parent_path().string() +
                              "/lib/klovix); save it as text\n");
  fs::remove_all(dir);

  const ProcessResult built =
      runProcess({TmuxSession::programPath(), "import", "--dry-run", docx, "w"}, locale);
  EXPECT_EQ(built.exitStatus, 0) << built.err;
  // Fifteen characters cover two whole words, their line ends and the first letter of the third: 7
  // + 1 + 5 + 1 + 1.
  EXPECT_EQ(built.out.substr(0, 15), "BECAUSE\nDON'T\nC");
}
#endif

}  // namespace
}  // namespace klovix::e2e
