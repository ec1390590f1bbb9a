/*
 * Covers menu choice 5, which enrols a student by creating an empty report file named after the
 * typed text. The tests separate its outcomes: a created message, a warning when the report
 * exists, a length screen that leads back to the prompt, and a silent return to the menu. Each one
 * is told apart by the files left behind, the bells rung and the number of keys used. Word logs
 * are followed too, since enrolment removes a left-over one but leaves that of an existing
 * student.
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
using testing::kScriptEnd;
using testing::Scenario;

class ReportLog : public Scenario {
 protected:
  // No report exists at the start, so a test that needs an enrolled student writes the .RPT file
  // itself.
  ReportLog() { writeFile("KLOVIX10.MHZ", "33\r\n"); }

  // Gives the complete directory content, so a file created under an unexpected name is noticed as
  // well.
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(ReportLog, NewStudentGetsAnEmptyReportAndTheCreatedMessage) {
  display.type(" 5kim\r");
  // The script has no key for the created message, so the run ends at that wait and the message
  // can be read from the screen.
  EXPECT_EQ(run(menuCommands()), kScriptEnd);
  ASSERT_TRUE(exists("KIM.RPT"));
  EXPECT_EQ(readFile("KIM.RPT"), "");
  EXPECT_EQ(at(12, 26, 25), "Report KIM.RPT Is Created");
  EXPECT_EQ(fg(12, 26), 2);
  // Column 33 is where the file name starts, 26 plus the 7 characters of "Report ". It has the
  // colour of the text around it here, unlike in the warning for an existing report.
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 33, 16), "Hit Key for Menu");
  EXPECT_EQ(fg(14, 33), 2);
  EXPECT_EQ(display.bells(), 1);
  // The beep comes after the text, right before the key wait.
  ASSERT_GE(display.events().size(), 2u);
  EXPECT_EQ(display.events().end()[-2], "bell");
  EXPECT_EQ(display.events().back(), "wait");
}

TEST_F(ReportLog, NewStudentDoesNotInheritALeftOverWordLog) {
  // The log has no KIM.RPT beside it, so it belongs to an earlier report and must not count for
  // the new student.
  writeFile("KIM.WRD", "\"03-14-1994\",\"10:00:00\",\"KIM.FIL\",\"CAT\",1\r\n");
  display.type(" 5kim\r");
  run(menuCommands());
  EXPECT_EQ(at(12, 26, 25), "Report KIM.RPT Is Created");
  EXPECT_FALSE(exists("KIM.WRD"));
}

TEST_F(ReportLog, EnrolledStudentKeepsItsWordLog) {
  writeFile("KIM.RPT", kReportLine);
  // Even an empty log has to survive, because the existing report stops the enrolment before
  // anything is changed.
  writeFile("KIM.WRD", "");
  display.type(" 5kim\r");
  run(menuCommands());
  EXPECT_TRUE(exists("KIM.WRD"));
}

TEST_F(ReportLog, EnrolledStudentGetsTheWarningAndTheReportStaysAsItWas) {
  writeFile("KIM.RPT", kReportLine);
  display.type(" 5kim\r");
  run(menuCommands());
  EXPECT_EQ(readFile("KIM.RPT"), kReportLine);
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(at(8, 32, 19), "W  A  R  N  I  N  G");
  EXPECT_EQ(fg(8, 32), 31);
  EXPECT_EQ(at(12, 26, 29), "Report KIM.RPT already exists");
  EXPECT_EQ(fg(12, 26), 2);
  // KIM.RPT covers columns 33 to 39 in the second colour; the blank in column 40 is back in the
  // first.
  EXPECT_EQ(fg(12, 33), 1);
  EXPECT_EQ(fg(12, 39), 1);
  EXPECT_EQ(fg(12, 40), 2);
  EXPECT_EQ(at(14, 26, 31), "You can't overwrite this report");
  EXPECT_EQ(at(16, 26, 32), "You must delete the report first");
  EXPECT_EQ(at(18, 26, 30), "Please choose No.# 9 from menu");
  EXPECT_EQ(fg(14, 26), 2);
  EXPECT_EQ(fg(18, 55), 2);
  EXPECT_EQ(at(23, 32, 19), "HIT KEY TO CONTINUE");
  EXPECT_EQ(fg(23, 32), 1);
  EXPECT_EQ(bg(12, 33), 0);
}

TEST_F(ReportLog, WarningAndCreatedMessageEachTakeOneKeyBeforeTheMenu) {
  writeFile("BOB.RPT", kReportLine);
  // Bob's warning takes the first k and Ann's created message the second, each followed by the
  // main menu. The final 0 is read there only if neither screen takes more or fewer keys.
  display.type(" 5bob\rk5ann\rk0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(readFile("BOB.RPT"), kReportLine);
  EXPECT_EQ(readFile("ANN.RPT"), "");
  EXPECT_EQ(display.bells(), 2);
}

TEST_F(ReportLog, NineCharactersBringTheLengthScreen) {
  display.type(" 5abcdefghi\r");
  run(menuCommands());
  EXPECT_EQ(at(12, 28, 26), "Must Use 8 Letters or Less");
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 31, 19), "Hit Key to Continue");
  EXPECT_EQ(fg(12, 28), 2);
  EXPECT_EQ(display.bells(), 1);
  // No ABCDEFGH.RPT may appear: a name that is too long is refused, not shortened to eight
  // characters.
  EXPECT_EQ(files(), std::set<std::string>{"KLOVIX10.MHZ"});
}

TEST_F(ReportLog, AfterTheLengthScreenTheListingAndPromptReturn) {
  writeFile("BOB.RPT", "");
  display.type(" 5abcdefghi\rk");
  run(menuCommands());
  EXPECT_EQ(at(2, 1, 12), "BOB     .RPT");
  EXPECT_EQ(row(4), std::string(80, ' '));
  EXPECT_EQ(at(5, 1, 43), "Enter NAME of Report you want to ( LOG ) ? ");
  EXPECT_EQ(fg(5, 1), 1);
  EXPECT_EQ(fg(5, 36), 2);
  // LOG fills columns 36 to 38, so column 39 is the blank behind it.
  EXPECT_EQ(fg(5, 39), 1);
}

struct LogNameCase {
  const char* label;
  const char* typed;
  const char* created;  // nullptr: nothing is created and no message is shown
};

void PrintTo(const LogNameCase& c, std::ostream* os) { *os << c.label; }

class ReportLogNames : public ReportLog, public ::testing::WithParamInterface<LogNameCase> {};

TEST_P(ReportLogNames, CreateTheReportOrReturnToTheMenuSilently) {
  const LogNameCase& c = GetParam();
  display.type(std::string(" 5") + c.typed + "\r");
  // Only a created report shows a message that waits for a key. Without one, a k would go to the
  // main menu instead.
  if (c.created) display.type("k");
  display.type("0");
  EXPECT_EQ(run(menuCommands()), 0);
  std::set<std::string> expected{"KLOVIX10.MHZ"};
  if (c.created) expected.insert(c.created);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(display.bells(), c.created ? 1 : 0);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
}

// Blanks around a name are dropped and letters become capitals, so "  kIm  " gives KIM.RPT. Eight
// characters are just allowed. Dots, plus signs and wildcards return to the menu silently, whereas
// a ninth character brings the length screen.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportLogNames,
    ::testing::Values(LogNameCase{"LowerCase", "kim", "KIM.RPT"},
                      LogNameCase{"MixedCaseWithBlanks", "  kIm  ", "KIM.RPT"},
                      LogNameCase{"EightCharacters", "abcd1234", "ABCD1234.RPT"},
                      LogNameCase{"DigitsAndSigns", "7-_$", "7-_$.RPT"},
                      LogNameCase{"Dot", "kim.rpt", nullptr}, LogNameCase{"Plus", "k+m", nullptr},
                      LogNameCase{"Star", "*", nullptr}, LogNameCase{"Question", "kim?", nullptr},
                      LogNameCase{"EnterAlone", "", nullptr},
                      LogNameCase{"BlanksOnly", "   ", nullptr}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace klovix
