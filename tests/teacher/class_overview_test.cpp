/*
 * Runs the class command, and in places student, on the reports ClassTest writes, and compares the
 * table, colours, CSV, HTML page, print job and messages with exact text. A test calls run, which
 * returns the exit status, then reads that run's text through out() and err(); pages land in dir_,
 * while opened_ and printer_ record what was opened or printed. kAsciiTable serves the table,
 * colour and print tests alike. Tests that need other reports change the files in dir_ before they
 * call run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "teacher/class_fixture.hpp"
#include "teacher/renderers/class_csv.hpp"

namespace klovix {
namespace {

using testing::ClassTest;

// An RFC 4180 reader: records end in CR LF, quoted fields may hold commas,
// line ends and doubled quotes.
std::vector<std::vector<std::string>> parseCsv(const std::string& text) {
  // One pass with one flag: between quotes, commas and line ends are plain text. The input
  // a,"b,""c""" with CR LF gives the fields a and b,"c": two quotes in a row add one quote, and
  // the last single one closes the field.
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      // A moved-from string has no promised value, so it is emptied before the next field grows in
      // it.
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      record.push_back(std::move(field));
      field.clear();
      records.push_back(std::move(record));
      record.clear();
      ++i;
    } else {
      EXPECT_NE(c, '\n') << "a bare LF outside quotes";
      field += c;
    }
  }
  // A record is stored at its CR LF; without this check a cut-off last one would be dropped
  // unnoticed.
  EXPECT_TRUE(record.empty() && field.empty()) << "the last record has no CR LF";
  return records;
}

// AVERAGE covers at most the last five tests: MAX has (85 + 75 + 65 + 55 + 45) / 5 = 65, where all
// twelve would give 72.5. TREND covers at most the last ten, so it starts at 70 for MAX. LEE
// counts the one whole record, and ZOE has dashes in place of numbers.
const std::vector<std::string> kAsciiTable = {
    "STUDENT   TESTS  LAST                                BEST  AVERAGE  TREND",
    "KIM           3  03-21-1994  SPRING,1       60  F     100       85  ##-",
    "LEE           1  03-14-1994  WEEK1.FIL      88  B      88       88  *",
    "MAX          12  04-12-1994  WEEK1.FIL      45  C     100       65  ~+*##+=~._",
    "ZOE           0  -                                      -        -",
    "",
    "Note: LEE.RPT record 2 cannot be read (Input past end of file)",
};

// The unreadable record is a note below the table: status stays 0 and standard error stays empty.
TEST_F(ClassTest, TableOfEveryReportSortedByName) {
  EXPECT_EQ(run({"class"}), 0) << err();
  EXPECT_EQ(lines(out()), kAsciiTable);
  EXPECT_EQ(err(), "");
  for (const std::string& line : kAsciiTable) EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(ClassTest, BarsAndColourWhereTheOutputShowsThem) {
  OutputStyle style;
  style.glyphs = OutputStyle::Glyphs::Unicode;
  ASSERT_EQ(run({"class"}, style), 0);
  // The trend column starts at byte 68. Counting bytes works because all that stands before it in
  // KIM's row is ASCII; the scores 95, 100 and 60 make the three bars.
  EXPECT_EQ(lines(out())[1].substr(68), "██▃");
  EXPECT_EQ(out().find('\x1b'), std::string::npos);

  // Block glyphs alone brought no escape codes; these two settings do. The red covers the grade's
  // padding blank as well, which keeps the columns aligned.
  style.terminal = OutputStyle::Terminal::Yes;
  style.colour = OutputStyle::Colour::Yes;
  ASSERT_EQ(run({"class"}, style), 0);
  EXPECT_EQ(lines(out())[0], "\x1b[1m" + kAsciiTable[0] + "\x1b[0m");
  EXPECT_NE(lines(out())[1].find("\x1b[31mF \x1b[0m"), std::string::npos);
}

TEST_F(ClassTest, CsvReadsBackAsTheTable) {
  ASSERT_EQ(run({"class", "--csv"}), 0) << err();
  const auto csv = parseCsv(out());
  // The rows are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(csv.size(), 5u);
  EXPECT_EQ(csv[0],
            (std::vector<std::string>{"student", "tests", "last date", "last list", "last score",
                                      "last grade", "best", "average", "trend", "note"}));
  EXPECT_EQ(csv[1], (std::vector<std::string>{"KIM", "3", "1994-03-21", "SPRING,1", "60", "F",
                                              "100", "85", "95 100 60", ""}));
  EXPECT_EQ(csv[2][9], "record 2 cannot be read (Input past end of file)");
  // The last ten of the twelve scores, as numbers where the table has glyphs.
  EXPECT_EQ(csv[3][8], "70 80 90 100 95 85 75 65 55 45");
  EXPECT_EQ(csv[4], (std::vector<std::string>{"ZOE", "0", "", "", "", "", "", "", "", ""}));
}

// Text a spreadsheet would run reaches it as text; numbers stay numbers,
// negative ones too. (A tab or CR of a file is shown by its glyph, so only
// the csvText unit below meets them.)
TEST_F(ClassTest, NoCsvCellRunsAsAFormula) {
  // The file name is the student's name, and @ sorts before K, so this row follows the header.
  dir_.write("@SUM(A1).RPT",
             "\"=1+2\",\"+A\",-5,10,20,21,1,\"-2+3\"\r\n"
             "\"-1\",\"=B\",-7,10,20,21,1,\"@X\"\r\n");
  ASSERT_EQ(run({"class", "--csv"}), 0) << err();
  // The best is -5 and the average (-5 - 7) / 2 = -6, both left bare as numbers. The trend "-5 -7"
  // is text that begins with a minus, so it gets the apostrophe.
  EXPECT_NE(out().find("\r\n\"'@SUM(A1)\",2,\"'-1\",\"'@X\",-7,\"'=B\",-5,-6,\"'-5 -7\",\r\n"),
            std::string::npos)
      << out();
  // The plain cells of the other students are as they were.
  EXPECT_NE(out().find("\r\nKIM,3,1994-03-21,\"SPRING,1\",60,F,100,85,95 100 60,\r\n"),
            std::string::npos);
}

TEST(CsvText, FormulaStartsAreQuotedWithAnApostrophe) {
  const struct {
    std::string text, written;
  } cases[] = {
      {"=A1", "\"'=A1\""},
      {"+1", "\"'+1\""},
      {"-2", "\"'-2\""},
      {"@S", "\"'@S\""},
      {"\tT", "\"'\tT\""},
      {"\rR", "\"'\rR\""},
      {"=\"q\"", "\"'=\"\"q\"\"\""},
      {"a=b", "a=b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(csvText(c.text), c.written) << c.text;
}

// Scores no test writes, from a hand-edited report: each form of the class
// and of the student shows them at the nearer end of the scale.
TEST_F(ClassTest, OutOfRangeScoresShowAtTheNearerEnd) {
  // This replaces the twelve tests of MAX. The first three scores lie far outside 0 to 100, and
  // 1E-30 is just above zero.
  dir_.write("MAX.RPT",
             "\"04-01-1994\",\"A \",1E30,1E30,3E38,-3E38,1,\"A.FIL\"\r\n"
             "\"04-02-1994\",\"A \",3E38,10,20,21,1,\"A.FIL\"\r\n"
             "\"04-03-1994\",\"A \",-3E38,10,20,21,1,\"A.FIL\"\r\n"
             "\"04-04-1994\",\"A \",1E-30,10,20,21,1,\"A.FIL\"\r\n");
  ASSERT_EQ(run({"class"}), 0) << err();
  // MAX is the third student, below the heading line, and the trend ends its line: two scores at
  // the top, two at the bottom.
  EXPECT_EQ(lines(out())[3].substr(lines(out())[3].size() - 4), "##__");
  const std::string page = (dir_.path() / "class.html").string();
  ASSERT_EQ(run({"class", "--html", page}), 0) << err();
  EXPECT_NE(dir_.read("class.html").find("<td class=\"trend\">██▁▁</td>"), std::string::npos);
  EXPECT_EQ(run({"class", "--csv"}), 0);
  OutputStyle terminal;
  terminal.terminal = OutputStyle::Terminal::Yes;
  terminal.glyphs = OutputStyle::Glyphs::Unicode;
  ASSERT_EQ(run({"student", "max"}, terminal), 0) << err();
  EXPECT_NE(out().find(" 100 |"), std::string::npos);
  EXPECT_EQ(run({"student", "max", "--html", page}), 0);
}

TEST_F(ClassTest, PageIsWellFormedAndOpensOnRequest) {
  const std::string page = (dir_.path() / "class.html").string();
  ASSERT_EQ(run({"class", "--html", page, "--open"}), 0) << err();
  EXPECT_EQ(out(), page + ": 4 students\n");
  EXPECT_EQ(opened_, std::vector<std::string>{page});
  const std::string html = dir_.read("class.html");
  // The two script and refresh markers must be absent; the other parts must be present.
  for (const char* part :
       {"<svg", "03-21-1994  SPRING,1  60 %  F", "http-equiv", "<script", "@media print"}) {
    SCOPED_TRACE(part);
    const bool wanted =
        std::string_view(part) != "<script" && std::string_view(part) != "http-equiv";
    EXPECT_EQ(html.find(part) != std::string::npos, wanted);
  }
  // No network: the only addresses on the page are the two namespace names.
  const auto count = [&](std::string_view what) {
    std::size_t n = 0;
    for (auto at = html.find(what); at != std::string::npos; at = html.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("http://www.w3.org/2000/svg") + count("http://www.w3.org/1999/xhtml"),
            count("http"));
  // Skipping leaves the test at once, so the check that needs an outside tool comes last.
  if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  const std::string check = "xmllint --noout '" + page + "' 2>&1";
  EXPECT_EQ(std::system(check.c_str()), 0) << "the page is not well-formed XML";
}

TEST_F(ClassTest, PrintsTheTableAsOneJob) {
  ASSERT_EQ(run({"class", "--print"}), 0) << err();
  ASSERT_EQ(printer_.jobs().size(), 1u);
  EXPECT_EQ(printer_.jobs()[0].title, "CLASS");
  // 32 blanks centre the 14 characters of the title in 79 columns: (79 - 14) / 2, rounded down.
  std::string expected = "\r\n\r\n" + std::string(32, ' ') + "CLASS OVERVIEW\r\n\r\n";
  for (const std::string& line : kAsciiTable) expected += line + "\r\n";
  expected += "\r\n";
  EXPECT_EQ(printer_.jobs()[0].bytes, expected);
}

TEST_F(ClassTest, PrinterThatIsNotOnIsOneLineAndStatusOne) {
  printer_.setCheckStatus(PrinterStatus::WriteFailure);
  EXPECT_EQ(run({"class", "--print"}), 1);
  EXPECT_EQ(err(), "klovix class: the printer is not on, or does not take the job\n");
  printer_.setCheckStatus(PrinterStatus::OutOfPaper);
  EXPECT_EQ(run({"class", "--print"}), 1);
  EXPECT_EQ(err(), "klovix class: the printer is out of paper\n");
  // The printer still reports no paper here, so this message shows that a bad setting is reported
  // ahead of the printer's state.
  printerProblem_ = "KLOVIX_PRINTER=lp0: not a printer setting";
  EXPECT_EQ(run({"class", "--print"}), 1);
  EXPECT_EQ(err(), "klovix class: KLOVIX_PRINTER=lp0: not a printer setting\n");
  EXPECT_TRUE(printer_.jobs().empty());
}

TEST_F(ClassTest, CommandLineMistakesAndAnEmptyClass) {
  EXPECT_EQ(run({"class", "--open"}), 2);
  EXPECT_EQ(err(), "klovix class: --open needs --html FILE (klovix class --help)\n");
  EXPECT_EQ(run({"class", "--csv", "--print"}), 2);
  EXPECT_EQ(run({"class", "kim"}), 2);
  EXPECT_EQ(run({"class", "--html"}), 2);
  EXPECT_EQ(run({"class", "--help"}), 0);
  EXPECT_EQ(out().rfind("Usage: klovix class", 0), 0u);
  // WEEK1.FIL and abc.rpt stay behind, and the class still counts as empty.
  for (const char* name : {"KIM.RPT", "LEE.RPT", "MAX.RPT", "ZOE.RPT"})
    std::filesystem::remove(dir_.path() / name);
  EXPECT_EQ(run({"class"}), 1);
  EXPECT_EQ(err(), "klovix class: no student reports (*.RPT) in this directory\n");
  EXPECT_EQ(out(), "");
}

TEST_F(ClassTest, UnknownCommandIsABadCommandLine) {
  EXPECT_TRUE(isTeacherCommand("import"));
  EXPECT_TRUE(isTeacherCommand("class"));
  EXPECT_TRUE(isTeacherCommand("student"));
  EXPECT_FALSE(isTeacherCommand("--window"));
  EXPECT_EQ(run({"grades"}), 2);
}

}  // namespace
}  // namespace klovix
