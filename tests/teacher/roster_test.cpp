/*
 * Checks how a class list is read and how `klovix roster` enrols the students it names. The
 * command tests write a list into one temporary directory and run the command on the class
 * directory in another, then compare messages, reports and the KLOVIX.CLS setting. The last test
 * calls readRosterText() directly, without files, to pin down the names and line numbers it takes
 * from different forms of list. Reading and judging are separate steps: the reader may return a
 * name with a comma, and the command then refuses it.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "teacher/commands/roster_text.hpp"
#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;

// A school system's export: a byte-order mark, semicolons, a header with
// columns besides the names, quoted cells (one holding the separator), an
// accent, two Anns, a name too long for a report and a row exported twice.
constexpr std::string_view kSchoolCsv =
    "\xEF\xBB\xBFStudent ID;First Name;Last Name;Class\r\n"
    "1001;Ann;Smith;3B\r\n"
    "1002;\"Zo\xC3\xAB\";\"Brown; Jr\";3B\r\n"
    "1003;Ann;Jones;3B\r\n"
    "1004;\"Marie-Christine\";Dubois;3B\r\n"
    "1005;Li;Wu;3B\r\n"
    "1001;Ann;Smith;3B\r\n"
    "\r\n";

class Roster : public TeacherCommandTest {
 protected:
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
  // Writes a class list outside the class directory; returns its path.
  const std::string& classList(const std::string& name, std::string_view bytes) {
    // Lists live in a directory of their own, so files() counts only what is in the class
    // directory.
    lists_.write(name, std::string(bytes));
    return paths_.emplace_back((lists_.path() / name).string());
  }
  std::size_t files() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                                  std::filesystem::directory_iterator()));
  }

  testing::TempDirectory lists_;
  // A deque keeps references to its elements valid when more are added at the end. classList()
  // returns such references and a test may hold several at once; with a vector, a later call could
  // leave the earlier ones dangling.
  std::deque<std::string> paths_;
};

TEST_F(Roster, SchoolCsvOnADryRunShowsEachStudentAndWritesNothing) {
  const std::string& csv = classList("class.csv", kSchoolCsv);
  // LI is enrolled beforehand, so the list has one student of whom nothing is to be done.
  dir_.write("LI.RPT", "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");
  EXPECT_EQ(run({"roster", "--dry-run", csv}, {.glyphs = OutputStyle::Glyphs::Unicode}), 0);
  // The two Anns are told apart by the initial of the last name. Only ASCII letters become
  // capitals, so the accented letter of Zoë keeps its small form.
  EXPECT_EQ(out(),
            "ANN S.RPT: would be enrolled\n"
            "ZO\xC3\xAB.RPT: would be enrolled\n"
            "ANN J.RPT: would be enrolled\n"
            "LI.RPT: already enrolled\n");
  EXPECT_EQ(
      err(),
      csv +
          ":5: \"Marie-Christine\" cannot be a student's name: longer than 8 "
          "characters\n" +
          csv +
          ":7: \"Ann S\" is named a second time, and taken once\n"
          "klovix roster: 3 students would be enrolled, 1 already enrolled, 1 refused, 1 named "
          "twice; nothing written (--dry-run)\n");
  // LI.RPT, written above, is the one file.
  EXPECT_EQ(files(), 1u);
}

// Enrolment is Report Log's: an empty report, an old word log under the name
// removed, a report that is there left as it was; and the name choice on.
TEST_F(Roster, EnrolsWithEmptyReportsAndTurnsTheNameChoiceOn) {
  const std::string kept = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";
  dir_.write("BOB.RPT", kept);
  dir_.write("ANN.WRD", "\"03-14-1994\",\"10:07:09\",\"WEEK1.FIL\",\"CAT\",1\r\n");
  const std::string& names = classList("names.txt", "Ann\n  bob  \r\nann\n\nCarl,Jr\n");
  EXPECT_EQ(run({"roster", names}), 0);
  EXPECT_EQ(out(),
            "ANN.RPT: enrolled\n"
            "BOB.RPT: already enrolled\n"
            "1 student enrolled, 1 already enrolled, 1 refused, 1 named twice; the Test offers "
            "the enrolled students by name\n");
  EXPECT_NE(err().find(names + ":5: \"Carl,Jr\" cannot be a student's name: 1 to 8 characters, "),
            std::string::npos)
      << err();
  EXPECT_EQ(dir_.read("ANN.RPT"), "");
  EXPECT_EQ(dir_.read("BOB.RPT"), kept);
  // Left in place, the old log would hand its missed words to the newly enrolled ANN.
  EXPECT_FALSE(exists("ANN.WRD"));
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), "\"ROSTER\",\"ON\"\r\n");

  EXPECT_EQ(run({"roster", "--off"}), 0);
  EXPECT_EQ(out(),
            "Students type their name at the Test (klovix roster --on offers the enrolled "
            "students).\n");
  // Off is the absence of the file, not another value in it. The reports stay, so --on can bring
  // the choice back without a class list.
  EXPECT_FALSE(exists("KLOVIX.CLS"));
  EXPECT_TRUE(exists("ANN.RPT"));
  EXPECT_EQ(run({"roster", "--on"}), 0);
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), "\"ROSTER\",\"ON\"\r\n");
}

TEST_F(Roster, NothingToEnrolAndBadCommandLines) {
  struct Case {
    std::vector<std::string_view> args;
    int status;
    std::string says;
  };
  // Without a name column the export is read as lines, none of them a name.
  const std::string& ids = classList("ids.csv", "Student ID,Class\n1001,3B\n");
  const std::string& last = classList("last.csv", "Surname,Class\nSmith,3B\n");
  const std::string& empty = classList("empty.txt", "\n  \n");
  // This path is only put together; no file is written there.
  const std::string missing = (lists_.path() / "missing.txt").string();
  const Case cases[] = {
      {{"roster", ids}, 1, "no student's name in " + ids},
      {{"roster", last}, 1, last + ": the header names a last-name column but no name"},
      {{"roster", empty}, 1, "no student's name in " + empty},
      {{"roster", missing}, 1, "cannot read " + missing + ": No such file"},
      {{"roster", "--on", "--off"}, 2, "--on or --off, not both"},
      {{"roster", "--off", empty}, 2, "--on and --off take no CLASSFILE"},
      {{"roster", "--dry-run"}, 2, "--dry-run needs a CLASSFILE"},
      {{"roster", "a", "b"}, 2, "takes one CLASSFILE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.says;
    EXPECT_NE(err().find(c.says), std::string::npos) << err();
  }
  // None of the failures may leave a report or a KLOVIX.CLS behind.
  EXPECT_EQ(files(), 0u);
}

TEST(RosterText, FormsOfAClassList) {
  struct Case {
    const char* name;
    std::string_view text;
    std::vector<std::string> names;
    std::vector<std::size_t> lines;
  };
  const Case cases[] = {
      {"names, one a line", "Ann\n\n  Bob   Li \n", {"Ann", "Bob Li"}, {1, 3}},
      {"a one-column list with its header", "Name\r\nAnn\r\n", {"Ann"}, {2}},
      {"a name column, commas, a quoted name holding one and a line end",
       "Class,Name\n3B,\"Smith, Ann\"\n3B,\"Bo\nB\"\n3B,Cy\n",
       {"Smith, Ann", "Bo B", "Cy"},
       {2, 3, 5}},
      {"tabs, doubled quotes, blank rows and a header after blank lines",
       "\n\nfirst_name\tLAST-NAME\n\"Jo \"\"J\"\"\"\tKay\n\t\nAl\tBee\n",
       {"Jo \"J\"", "Al"},
       {4, 6}},
      {"a first name shared, with and without a last name",
       "First,Last\nAnn,Smith\nann,Jones\nAnn,\n",
       {"Ann S", "ann J", "Ann"},
       {2, 3, 4}},
      {"an initial that is not ASCII",
       "Forename;Surname\nEva;\xC3\x96zt\nEva;Eng\n",
       {"Eva \xC3\x96", "Eva E"},
       {2, 3}},
      {"a comma without a header is part of the name",
       "Smith, Ann\nBob\n",
       {"Smith, Ann", "Bob"},
       {1, 2}},
  };
  for (const Case& c : cases) {
    const RosterText roster = readRosterText(c.text);
    std::vector<std::string> names;
    std::vector<std::size_t> lines;
    // Names and line numbers are collected side by side, so both lists have to agree in order and
    // length with the expected ones.
    for (const RosterEntry& entry : roster.entries) {
      names.push_back(entry.name);
      lines.push_back(entry.line);
    }
    EXPECT_EQ(names, c.names) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

}  // namespace
}  // namespace klovix
