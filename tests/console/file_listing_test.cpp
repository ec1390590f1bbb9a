/*
 * Checks the fixed-width file listing, from the layout of one entry to the result for a real
 * directory. The first two tests give plain strings to listingEntry and matchesPattern; the
 * fixture's tests create files in a temporary directory and ask a FileStore, where pattern,
 * sorting and the filter on names work together.
 */
#include "console/store/file_listing.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/temp_directory.hpp"

namespace klovix {
namespace {

using testing::TempDirectory;

TEST(FileListing, EntryIsEighteenCharacters) {
  // 8 columns for the base, 4 for the dot and extension and 6 for the kind make 18; a name without
  // an extension leaves the middle part blank.
  EXPECT_EQ(listingEntry("WEEK1.FIL", EntryKind::File), "WEEK1   .FIL      ");
  EXPECT_EQ(listingEntry("ABCDEFGH.RP", EntryKind::File), "ABCDEFGH.RP       ");
  EXPECT_EQ(listingEntry("NOTES", EntryKind::File), "NOTES             ");
  EXPECT_EQ(listingEntry("SUB.FIL", EntryKind::Directory), "SUB     .FIL<DIR> ");
}

TEST(FileListing, PatternMatchesBaseAndExtensionApart) {
  // "*" alone takes only names without an extension, while "*.*" takes those as well. "?" needs
  // exactly one character, so W?EK does not match WEK.
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.FIL", "WEEK1.FIL", true},   {"*.FIL", "WEEK1.RPT", false},
      {"*.FIL", "WEEK1", false},      {"*.FIL", "FIL", false},
      {"*.*", "NOTES", true},         {"*", "NOTES", true},
      {"*", "NOTES.FIL", false},      {"W?EK*.F?L", "WEEK12.FIL", true},
      {"W?EK.FIL", "WEK.FIL", false}, {"*1*.RPT", "AB1CD.RPT", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(matchesPattern(c.pattern, c.name), c.matches);
  }
}

class FileListingTest : public ::testing::Test {
 protected:
  void makeFiles(const std::vector<std::string>& names) {
    for (const auto& name : names) dir_.write(name, "");
  }
  std::vector<std::string> entries(const char* pattern) { return store_.listing(pattern).entries; }

  TempDirectory dir_;
  // Must stay below dir_: members are set up in the order of declaration, and this one needs the
  // directory's path.
  FileStore store_{dir_.str()};
};

TEST_F(FileListingTest, NoMatchingFileGivesThePathAndNoEntries) {
  makeFiles({"WEEK1.FIL"});
  const FileListing listing = store_.listing("*.RPT");
  // The temporary directory may be reached through a link, so the expected path is resolved before
  // comparing.
  EXPECT_EQ(listing.pathLine, std::filesystem::canonical(dir_.path()).string());
  EXPECT_TRUE(listing.entries.empty());
}

TEST_F(FileListingTest, FourAndFiveFilesSortedByName) {
  // Created out of order so that the sorting shows, with one .FIL that the pattern must leave out.
  makeFiles({"DAN.RPT", "BEA.RPT", "CID.RPT", "ABE.RPT", "WEEK1.FIL"});
  EXPECT_EQ(entries("*.RPT"),
            (std::vector<std::string>{"ABE     .RPT      ", "BEA     .RPT      ",
                                      "CID     .RPT      ", "DAN     .RPT      "}));
  makeFiles({"EVE.RPT"});
  EXPECT_EQ(entries("*.RPT").size(), 5u);
  EXPECT_EQ(entries("*.RPT").back(), "EVE     .RPT      ");
}

TEST_F(FileListingTest, OnlyStoreNamesAreListed) {
  // The names after GOOD.FIL are refused for small letters, a base over 8 characters, a control
  // character, a plus sign and an empty base.
  makeFiles({"GOOD.FIL", "lower.fil", "TOOLONGNAME.FIL", "BEL\a.FIL", "A+B.FIL", ".FIL"});
  std::filesystem::create_directory(dir_.path() / "SUB.FIL");
  // The name is valid but the link leads nowhere, so it must not be listed, unlike the directory
  // SUB.FIL.
  std::filesystem::create_symlink("NOWHERE", dir_.path() / "DANGLING.FIL");
  EXPECT_EQ(entries("*.FIL"),
            (std::vector<std::string>{"GOOD    .FIL      ", "SUB     .FIL<DIR> "}));
}

TEST_F(FileListingTest, PatternIsUpperCasedAndChecked) {
  makeFiles({"WEEK1.FIL"});
  EXPECT_EQ(entries("*.fil").size(), 1u);
  try {
    store_.listing("../*.FIL");
    FAIL() << "a path in the pattern was taken";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, ErrorCode::BadFileName);
  }
}

}  // namespace
}  // namespace klovix
