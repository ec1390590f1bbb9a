/*
 * Runs the assign command on a class directory written for each test and checks how the class
 * command then reports the assignment. The tests compare the status, the printed text and, where a
 * setting changes, the exact bytes of KLOVIX.CLS. That file carries the assignment from one
 * command to the next, so a test can either let assign write it or write it by hand before running
 * class. Who has taken the list is worked out from the dates and list names in the students' .RPT
 * files.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;

// One line of a report file. Only the date and the list vary, as they alone decide whether a test
// counts for the assignment.
std::string record(const std::string& date, const std::string& list) {
  return "\"" + date + "\",\"A \",95,10,21,22,1,\"" + list + "\"\r\n";
}

class Assign : public TeacherCommandTest {
 protected:
  // The list file has to be there first: assign refuses a name without a .FIL file, as the week2
  // case shows.
  Assign() { dir_.write("WEEK1.FIL", "\"CAT\"\r\n"); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
};

// Today in local time as MM-DD-YYYY, the form in which KLOVIX.CLS and the messages hold it.
std::string todayText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

TEST_F(Assign, AssignsAListOfTheClassFromTodayAndEndsIt) {
  dir_.write("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
  EXPECT_EQ(run({"assign", "week1"}), 0);
  const std::string today = todayText();
  EXPECT_EQ(out(), "WEEK1.FIL is this week's list from " + today +
                       " on (klovix assign --none ends it).\n");
  // The roster setting stays as it was, and the assignment follows it as two records of its own.
  EXPECT_EQ(dir_.read("KLOVIX.CLS"),
            "\"ROSTER\",\"ON\"\r\n\"LIST\",\"WEEK1.FIL\"\r\n\"LIST "
            "SINCE\",\"" +
                today + "\"\r\n");
  EXPECT_EQ(run({"assign"}), 0);
  EXPECT_EQ(out(), "This week's list is WEEK1.FIL, assigned " + today + ".\n");

  EXPECT_EQ(run({"assign", "--none"}), 0);
  EXPECT_EQ(out(), "WEEK1.FIL is no longer assigned.\n");
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), "\"ROSTER\",\"ON\"\r\n");
  // The roster setting is the last one left, so turning it off removes the file altogether.
  EXPECT_EQ(run({"roster", "--off"}), 0);
  EXPECT_FALSE(exists("KLOVIX.CLS"));
  EXPECT_EQ(run({"assign"}), 0);
  EXPECT_EQ(out(), "No list is assigned (klovix assign LIST assigns one).\n");
}

TEST_F(Assign, RefusesWhatIsNoListOfTheClass) {
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string says;
  };
  // Status 1 is a well-formed name that has no list, status 2 a command line that is itself wrong.
  const Case cases[] = {
      {{"assign", "week2"}, 1, "klovix assign: WEEK2.FIL is not a list of this class\n"},
      {{"assign", "week1.fil"}, 2, "is not a list name: the .FIL is added to it (try week1)\n"},
      {{"assign", "a", "b"}, 2, "takes one LIST"},
      {{"assign", "--none", "week1"}, 2, "LIST or --none"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.says;
    EXPECT_NE(err().find(c.says), std::string::npos) << err();
  }
  EXPECT_FALSE(exists("KLOVIX.CLS"));
}

// ANN took the list after it was assigned, BOB only before, CY another list,
// DEE no test at all; the table itself is as without an assignment.
TEST_F(Assign, ClassOverviewTellsWhoHasTakenTheAssignedList) {
  dir_.write("ANN.RPT", record("03-01-1994", "WEEK2.FIL") + record("03-10-1994", "WEEK1.FIL") +
                            record("03-12-1994", "WEEK2.FIL"));
  dir_.write("BOB.RPT", record("03-09-1994", "WEEK1.FIL"));
  dir_.write("CY.RPT", record("03-11-1994", "WEEK2.FIL"));
  dir_.write("DEE.RPT", "");
  ASSERT_EQ(run({"class"}), 0);
  // Both outputs are kept from before KLOVIX.CLS exists, to be compared with those after it.
  const std::string table = out();
  ASSERT_EQ(run({"class", "--csv"}), 0);
  const std::string csv = out();

  // Assigned on the very day of ANN's test, so the first day counts; BOB's test the day before
  // does not.
  dir_.write("KLOVIX.CLS", "\"LIST\",\"WEEK1.FIL\"\r\n\"LIST SINCE\",\"03-10-1994\"\r\n");
  ASSERT_EQ(run({"class"}), 0);
  EXPECT_EQ(out(), table +
                       "\n"
                       "This week's list WEEK1.FIL (assigned 03-10-1994): 1 of 4 students have "
                       "taken it\n"
                       "  Taken:   ANN\n"
                       "  Not yet: BOB, CY, DEE\n");
  ASSERT_EQ(run({"class", "--csv"}), 0);
  const std::vector<std::string> before = lines(csv);
  const std::vector<std::string> after = lines(out());
  ASSERT_EQ(after.size(), before.size());
  // The header's addition, then one for each student in order. The loop cuts the \r off each and
  // inserts the rest before the line's own \r, so "X\r" with ",yes\r" becomes "X,yes\r".
  const char* added[] = {",took WEEK1.FIL\r", ",yes\r", ",no\r", ",no\r", ",no\r"};
  for (std::size_t i = 0; i < after.size(); ++i) {
    std::string expected = before[i];
    expected.insert(expected.size() - 1, std::string(added[i]).substr(0, strlen(added[i]) - 1));
    EXPECT_EQ(after[i], expected);
  }
}

TEST_F(Assign, LongNameListsWrapUnderTheirLabel) {
  for (const char* name : {"ALBERTA", "BARNABY", "CORNELIA", "DOMINIC", "EVANGELI", "FLORENCE",
                           "GUNNHILD", "HORATIO", "IGNATIUS", "JOSEPHIN"})
    dir_.write(std::string(name) + ".RPT", "");
  // Without a LIST SINCE record the heading names no date, and a test on whatever day would count.
  dir_.write("KLOVIX.CLS", "\"LIST\",\"WEEK1.FIL\"\r\n");
  ASSERT_EQ(run({"class"}), 0);
  const std::vector<std::string> shown = lines(out());
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown[shown.size() - 4], "This week's list WEEK1.FIL: 0 of 10 students have taken it");
  EXPECT_EQ(shown[shown.size() - 3], "  Taken:   -");
  // This line is 77 characters long; HORATIO and its comma would make it 86, so the name moves to
  // the next line, indented by the 11 characters of the label.
  EXPECT_EQ(shown[shown.size() - 2],
            "  Not yet: ALBERTA, BARNABY, CORNELIA, DOMINIC, EVANGELI, FLORENCE, GUNNHILD,");
  EXPECT_EQ(shown[shown.size() - 1], "           HORATIO, IGNATIUS, JOSEPHIN");
}

}  // namespace
}  // namespace klovix
