#include <gtest/gtest.h>

#include "teacher/class_fixture.hpp"

namespace klovix {
namespace {

using testing::ClassTest;

// KIM's tests as List Report shows them; a pipe gets no chart.
const std::vector<std::string> kKimTable = {
    "",
    std::string(32, ' ') + "REPORT -- KIM",
    "",
    "         DATE    GRADE   SCORE   WORDS   CORRECT   TRIES   WRONG    FILE",
    std::string(80, '-'),
    "  1 ) 03-14-1994   A      95 %    10       20        21      1   WEEK1.FIL",
    "  2 ) 03-15-1994   A+    100 %    10       20        21      1   WEEK1.FIL",
    "  3 ) 03-21-1994   F      60 %    10       20        21      1   SPRING,1",
};

TEST_F(ClassTest, StudentTableAsListReportShowsIt) {
  EXPECT_EQ(run({"student", "kim"}), 0) << err();
  EXPECT_EQ(lines(out()), kKimTable);
  EXPECT_EQ(run({"student", "LEE"}), 0);
  EXPECT_EQ(lines(out()).back(), "Note: LEE.RPT record 2 cannot be read (Input past end of file)");
  EXPECT_EQ(run({"student", "zoe"}), 0);
  EXPECT_EQ(lines(out()).size(), 5u);
}

// A student enrolled at the menu as "josé" has the report JOS\x82.RPT: the
// name typed on the command line finds it, blanks around it or not, and a
// name the overview lists is never "no report".
TEST_F(ClassTest, StudentNamesAreTakenAsTheMenuTakesThemTyped) {
  dir_.write("JOS\x82.RPT", testing::reportLine("03-14-1994", "A ", 95));
  const OutputStyle utf8{.glyphs = OutputStyle::Glyphs::Unicode};
  ASSERT_EQ(run({"class"}, utf8), 0);
  EXPECT_EQ(out().find("JOS\xC3\xA9  "), lines(out())[0].size() + 1);
  for (const std::string_view name : {"jos\xC3\xA9", " JOS\xC3\xA9 "}) {
    EXPECT_EQ(run({"student", name}, utf8), 0) << err();
    EXPECT_EQ(lines(out())[1], std::string(32, ' ') + "REPORT -- JOS\xC3\xA9");
  }
  struct Bad {
    std::string_view name;
    int status;
    std::string message;
  } const bad[] = {
      {"kim.rpt", 2,
       "klovix student: kim.rpt is not a student name: the .RPT is added to it (try kim)"},
      {"  ", 2,
       "klovix student:    is not a student name: 1 to 8 characters, none of . \" * + , / : ; < "
       "= > ? [ \\ ] |"},
      {"a\x1B", 2,
       "klovix student: a\\x1B is not a student name: holds a control character (U+001B)"},
      {"ann\xC3\xA9", 1,
       "klovix student: no report ANN?.RPT in this directory (klovix class lists the students)"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(run({"student", b.name}), b.status);
    EXPECT_EQ(err(), b.message + "\n");
  }
}

// The dots of a braille character, or -1 for any other text.
int brailleDots(const std::string& line, std::size_t at) {
  if (line.compare(at, 2, "\xE2\xA0") != 0 && line.compare(at, 2, "\xE2\xA1") != 0 &&
      line.compare(at, 2, "\xE2\xA2") != 0 && line.compare(at, 2, "\xE2\xA3") != 0) {
    return -1;
  }
  return ((static_cast<unsigned char>(line[at + 1]) & 0x03) << 6) |
         (static_cast<unsigned char>(line[at + 2]) & 0x3F);
}

TEST_F(ClassTest, TerminalGetsABrailleChartOfTheScores) {
  OutputStyle style;
  style.terminal = OutputStyle::Terminal::Yes;
  style.glyphs = OutputStyle::Glyphs::Unicode;
  ASSERT_EQ(run({"student", "max"}, style), 0) << err();
  const std::vector<std::string> all = lines(out());
  // 12 table rows after the 5 header lines, an empty line, 8 chart rows, the
  // axis and the dates.
  ASSERT_EQ(all.size(), 5u + 12 + 1 + 8 + 2);
  const std::vector<std::string> chart(all.end() - 10, all.end());
  EXPECT_EQ(chart[0].substr(0, 6), " 100 |");
  EXPECT_EQ(chart[7].substr(0, 6), "  40 |");
  EXPECT_EQ(chart[8], "     +" + std::string(60, '-'));
  EXPECT_EQ(chart[9], "      04-01-1994" + std::string(40, ' ') + "04-12-1994");
  // 50 at the left edge in the second row from the bottom, 100 in the top
  // row, 45 at the right edge in the bottom row, which holds nothing else.
  EXPECT_GT(brailleDots(chart[6], 6), 0);
  EXPECT_NE(chart[0].find("\xE2"), std::string::npos);
  EXPECT_EQ(chart[7].find_first_not_of(' ', 6), chart[7].size() - 3);
  EXPECT_GT(brailleDots(chart[7], chart[7].size() - 3), 0);

  style.glyphs = OutputStyle::Glyphs::Ascii;
  ASSERT_EQ(run({"student", "max"}, style), 0);
  const std::vector<std::string> ascii = lines(out());
  EXPECT_EQ(ascii[ascii.size() - 10].find('*'), 6u + 30 - 7);
  EXPECT_EQ(out().find('\xE2'), std::string::npos);

  // A record whose date is no real date stays in the table, off the chart.
  dir_.write("MAX.RPT", testing::reportLine("04-01-1994", "C ", 50) +
                            testing::reportLine("13-45-1994", "C ", 60) +
                            testing::reportLine("04-03-1994", "C ", 70));
  ASSERT_EQ(run({"student", "max"}, style), 0);
  EXPECT_EQ(lines(out())[6],
            "  2 ) 13-45-1994   C      60 %    10       20        21      1   WEEK1.FIL");
  EXPECT_EQ(lines(out()).back(), "      1 test has no real date and is not on the chart.");
}

// Whatever the digits, every number of a row keeps its column: the marks
// after the row number and the score, and the list, stand at one place.
TEST_F(ClassTest, StudentTableColumnsKeepTheirPlace) {
  dir_.write("MAX.RPT",
             "\"04-01-1994\",\"F \",5,1,0,1,0,\"A.FIL\"\r\n"
             "\"04-02-1994\",\"A+\",100,1000,1000,1000,1000,\"B.FIL\"\r\n"
             "\"04-03-1994\",\"F \",1E30,10,-5,3,1,\"C.FIL\"\r\n" +
                 testing::reportLine("04-04-1994", "C ", 75));
  ASSERT_EQ(run({"student", "max"}), 0) << err();
  const std::vector<std::string> all = lines(out());
  ASSERT_EQ(all.size(), 9u);
  const std::vector<std::string> rows(all.begin() + 5, all.end());
  for (const std::string& row : rows) {
    SCOPED_TRACE(row);
    EXPECT_EQ(row.find(')'), rows[0].find(')'));
    EXPECT_EQ(row.find('%'), rows[0].find('%'));
    EXPECT_EQ(row.find_last_of(' '), rows[0].find_last_of(' '));
  }
  // The header moves with the columns: SCORE still ends over the scores.
  EXPECT_EQ(all[3].find("SCORE") + 4, rows[0].find('%'));
  // A table of usual numbers is the one List Report shows.
  ASSERT_EQ(run({"student", "kim"}), 0);
  EXPECT_EQ(lines(out())[3], kKimTable[3]);
}

// A report of more tests than a table shows: the last ones, numbered as in
// the report, and a line saying how many came before.
TEST_F(ClassTest, LongReportShowsItsLastTestsAndSaysSo) {
  std::string report;
  for (int i = 0; i < 503; ++i) report += testing::reportLine("04-01-1994", "C ", 50 + i % 50);
  dir_.write("MAX.RPT", report);
  ASSERT_EQ(run({"student", "max"}), 0) << err();
  const std::vector<std::string> all = lines(out());
  ASSERT_EQ(all.size(), 7u + 500);
  EXPECT_EQ(all[3], "The first 3 tests are left out; the last 500 are shown.");
  EXPECT_EQ(all[7].substr(0, 7), "   4 ) ");
  EXPECT_EQ(all.back().substr(0, 7), " 503 ) ");

  const std::string page = (dir_.path() / "max.html").string();
  ASSERT_EQ(run({"student", "max", "--html", page}), 0) << err();
  EXPECT_EQ(out(), page + ": 500 tests\n");
  const std::string html = dir_.read("max.html");
  EXPECT_NE(html.find("The first 3 tests are left out; the last 500 are shown."),
            std::string::npos);
  EXPECT_EQ(html.find("<td class=\"n\">3</td>"), std::string::npos);
  EXPECT_NE(html.find("<td class=\"n\">503</td>"), std::string::npos);

  // The class page charts fewer of them, and says so under the chart.
  ASSERT_EQ(run({"class", "--html", page}), 0) << err();
  const std::string classPage = dir_.read("max.html");
  EXPECT_NE(classPage.find("The first 443 tests are left out; the last 60 are shown."),
            std::string::npos);
  EXPECT_NE(classPage.find("<td class=\"n\">503</td>"), std::string::npos);
}

TEST_F(ClassTest, StudentPageAndMistakes) {
  const std::string page = (dir_.path() / "kim.html").string();
  const std::string option = "--html=" + page;
  ASSERT_EQ(run({"student", "kim", option}), 0) << err();
  EXPECT_EQ(out(), page + ": 3 tests\n");
  const std::string html = dir_.read("kim.html");
  EXPECT_NE(html.find("<title>REPORT -- KIM</title>"), std::string::npos);
  EXPECT_NE(html.find("<td>SPRING,1</td>"), std::string::npos);
  EXPECT_NE(html.find("<polyline"), std::string::npos);
  EXPECT_TRUE(opened_.empty());

  EXPECT_EQ(run({"student", "bob"}), 1);
  EXPECT_EQ(err(),
            "klovix student: no report BOB.RPT in this directory (klovix class lists the "
            "students)\n");
  for (const char* name : {"kim.rpt", "toolongname", "k*m", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(run({"student", name}), 2);
    EXPECT_NE(err().find("is not a student name"), std::string::npos);
  }
  EXPECT_EQ(run({"student"}), 2);
  EXPECT_EQ(run({"student", "kim", "lee"}), 2);
  EXPECT_EQ(run({"student", "kim", "--open"}), 2);
  EXPECT_EQ(run({"student", "--help"}), 0);
  EXPECT_EQ(out().rfind("Usage: klovix student", 0), 0u);
}

}  // namespace
}  // namespace klovix
