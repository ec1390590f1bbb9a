#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/command_list.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::Scenario;
namespace fs = std::filesystem;

// A class directory where someone has put symbolic links under the names of
// a list and a report, pointing out of it. No write may follow them.
struct LinkCase {
  const char* name;
  const char* linkName;  // in the class directory
  bool targetExists;     // a live link, or a dangling one
  const char* keys;
  int row;  // the row that shows what the user sees
  int col;
  const char* text;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class Links : public Scenario, public ::testing::WithParamInterface<LinkCase> {
 protected:
  Links() {
    writeFile("KLOVIX10.MHZ", "33\r\n");
    writeFile("WEEK1.FIL", "\"CAT\"\r\n");
    outside_ = dir_.parent_path() / (dir_.filename().string() + "-elsewhere");
    fs::create_directories(outside_);
  }
  ~Links() override { fs::remove_all(outside_); }

  fs::path outside_;
};

constexpr const char* kTarget = "victim.txt";
const std::string kVictim = "someone else's file\n";

TEST_P(Links, NothingOutsideTheDirectoryIsCreatedOrChanged) {
  const LinkCase& c = GetParam();
  if (c.targetExists) std::ofstream(outside_ / kTarget, std::ios::binary) << kVictim;
  fs::create_symlink(outside_ / kTarget, dir_ / c.linkName);
  display.type(c.keys);
  run(menuCommands());
  EXPECT_EQ(at(c.row, c.col, std::string(c.text).size()), c.text);
  if (c.targetExists) {
    std::ifstream in(outside_ / kTarget, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kVictim);
  } else {
    EXPECT_FALSE(fs::exists(outside_ / kTarget));
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / c.linkName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Links,
    ::testing::Values(
        // A link under a new list's name is a name that is taken.
        LinkCase{"MakeFileDangling", "WEEK2.FIL", false, " 1week2\r", 12, 26,
                 "File WEEK2.FIL already exists"},
        LinkCase{"MakeFileLive", "WEEK2.FIL", true, " 1week2\r", 12, 26,
                 "File WEEK2.FIL already exists"},
        // So is one under a new report's name; never "Is Created".
        LinkCase{"ReportLogDangling", "KIM.RPT", false, " 5kim\r", 12, 26,
                 "Report KIM.RPT already exists"},
        LinkCase{"ReportLogLive", "KIM.RPT", true, " 5kim\r", 12, 26,
                 "Report KIM.RPT already exists"},
        // The test reads through a link but never appends through one: a
        // dangling link is no report, a live one a report that cannot be opened.
        LinkCase{"TestDangling", "KIM.RPT", false, " 6kim\r", 12, 29, "If you have a New Student"},
        LinkCase{"TestLive", "KIM.RPT", true, " 6kim\r", 8, 35, "MAIN MENU"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix
