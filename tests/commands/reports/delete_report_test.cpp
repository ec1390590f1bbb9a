/*
 * Drives menu choice 9 against a small set of files and checks which files are left and what the
 * screen shows. A test queues its keys with display.type first and then calls run, which plays
 * them. If the keys run out, the run stops at the current wait, so the last screen can be
 * examined; a 0 at the main menu makes run return 0 instead. The tests with word logs reuse the
 * same fixture and add .WRD files to it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "commands/command_list.hpp"
#include "support/report_records.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::kReportLine;
using testing::Scenario;

const std::set<std::string> kAllFiles{"KLOVIX10.MHZ", "KIM.RPT", "KIM.FIL", "BOB.RPT"};

class DeleteReport : public Scenario {
 protected:
  // KIM.FIL shares its base name with KIM.RPT, so a delete that went by base name alone would show
  // up in files().
  DeleteReport() {
    writeFile("KLOVIX10.MHZ", "33\r\n");
    writeFile("KIM.RPT", kReportLine);
    writeFile("KIM.FIL", "\"CAT\"\r\n");
    writeFile("BOB.RPT", "");
  }

  // directory_iterator promises no order, so the names go into a set, which compares equal however
  // they arrive.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(DeleteReport, UnknownNameBringsTheBadNameScreen) {
  // The blank is used up before the main menu, then 9 picks the command. No key follows Enter, so
  // the bad-name screen is still up when the run stops.
  display.type(" 9ann\r");
  run(menuCommands());
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name");
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(files(), kAllFiles);
}

TEST_F(DeleteReport, AfterTheBadNameScreenTheListingAndPromptReturn) {
  display.type(" 9*\rk");
  run(menuCommands());
  // An entry takes 18 columns: 8 for the padded name, 4 for the extension and 6 blanks.
  EXPECT_EQ(at(2, 1, 36), "BOB     .RPT      KIM     .RPT      ");
  EXPECT_EQ(at(5, 1, 46), "Enter NAME of Report you want to ( DELETE ) ? ");
  // Column 36 is the D of DELETE; column 43 is the closing bracket, back in the prompt's own
  // colour.
  EXPECT_EQ(fg(5, 36), 2);
  EXPECT_EQ(fg(5, 43), 1);
}

// Nothing means a return to the main menu without bell or key wait.
enum class Outcome { Deleted, BadNameScreen, Nothing };

struct DeleteCase {
  const char* label;
  const char* typed;
  Outcome outcome;
};

void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.label; }

class DeleteReportNames : public DeleteReport, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteReportNames, DeleteOnlyTheNamedReport) {
  const DeleteCase& c = GetParam();
  display.type(std::string(" 9") + c.typed + "\r");
  // After the bad-name screen, a key, and Enter alone at the prompt again.
  if (c.outcome == Outcome::BadNameScreen) display.type("k\r");
  // The 0 ends the run only if the earlier waits took exactly the keys meant for them.
  display.type("0");
  EXPECT_EQ(run(menuCommands()), 0);
  std::set<std::string> expected = kAllFiles;
  if (c.outcome == Outcome::Deleted) expected.erase("KIM.RPT");
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(display.bells(), c.outcome == Outcome::BadNameScreen ? 1 : 0);
}

// KIM.RPT and KI? are refused although a file would fit them.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteReportNames,
    ::testing::Values(DeleteCase{"UpperCase", "KIM", Outcome::Deleted},
                      DeleteCase{"LowerCase", "kim", Outcome::Deleted},
                      DeleteCase{"WithExtension", "KIM.RPT", Outcome::BadNameScreen},
                      DeleteCase{"WordListName", "KIM.FIL", Outcome::BadNameScreen},
                      DeleteCase{"Star", "*", Outcome::BadNameScreen},
                      DeleteCase{"Question", "KI?", Outcome::BadNameScreen},
                      DeleteCase{"NoSuchReport", "ann", Outcome::BadNameScreen},
                      DeleteCase{"NineCharacters", "kimkimkim", Outcome::BadNameScreen},
                      DeleteCase{"EnterAlone", "", Outcome::Nothing},
                      DeleteCase{"BlanksOnly", "  ", Outcome::Nothing}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DeleteReport, DeletedStudentCanBeEnrolledAfresh) {
  // The k answers the created message. The old report held a line, so empty content shows a new
  // file.
  display.type(" 9kim\r5kim\rk0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(readFile("KIM.RPT"), "");
}

}  // namespace
}  // namespace klovix

namespace klovix {
namespace {

// Word logs beside the reports: KIM's own, and ZED's, whose report is gone.
class DeleteReportWithLogs : public DeleteReport {
 protected:
  DeleteReportWithLogs() {
    writeFile("KIM.WRD", "\"03-14-1994\",\"10:00:00\",\"KIM.FIL\",\"CAT\",1\r\n");
    writeFile("BOB.WRD", "");
    writeFile("ZED.WRD", "");
  }
};

TEST_F(DeleteReportWithLogs, TheStudentsLogGoesWithTheReport) {
  display.type(" 9kim\r0");
  EXPECT_EQ(run(menuCommands()), 0);
  std::set<std::string> expected = kAllFiles;
  expected.erase("KIM.RPT");
  // kAllFiles holds no logs, so the two surviving ones are added and KIM.WRD must be absent.
  expected.insert({"BOB.WRD", "ZED.WRD"});
  EXPECT_EQ(files(), expected);
}

// ZED is well formed but has no report: the screen is the same as for a bad name, yet ZED.WRD is
// removed.
TEST_F(DeleteReportWithLogs, ALogWithoutReportGoesAtTheBadNameScreen) {
  display.type(" 9zed\r");
  run(menuCommands());
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name");
  std::set<std::string> expected = kAllFiles;
  expected.insert({"BOB.WRD", "KIM.WRD"});
  EXPECT_EQ(files(), expected);
}

TEST_F(DeleteReportWithLogs, ABadNameTouchesNoLog) {
  display.type(" 9KIM.RPT\r");
  run(menuCommands());
  EXPECT_EQ(at(12, 33, 15), "Bad  File  Name");
  EXPECT_TRUE(exists("KIM.WRD"));
  EXPECT_TRUE(exists("KIM.RPT"));
}

}  // namespace
}  // namespace klovix
