/*
 * Checks the report listing of menu choice 7 cell by cell: header, numbered rows, paging, end
 * message and the screens for bad names. Tests write a report file, queue the keys through list()
 * and then call run; the screen is read as it stood when the keys ran out. Rows start at screen
 * row 6 and a page holds 16 of them, which is where the row numbers in the checks come from. The
 * paging and broken-file tests instead end with 0 at the main menu, so that a return value of 0
 * proves the number of key waits.
 */
#include <gtest/gtest.h>

#include "commands/command_list.hpp"
#include "support/report_records.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::kReportLine;
using testing::reportRecords;
using testing::Scenario;

const std::string kColumnHeader =
    "         DATE    GRADE   SCORE   WORDS   CORRECT   TRIES   WRONG    FILE";
const std::string kEndMessage = "End of Report, Hit Key to Continue !";
const std::string kPagePrompt = "Hit Key for Next Page !";

// Compares whole rows, so stray characters right of the text are caught too. Text longer than 80
// characters would be cut here without notice.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class ListReport : public Scenario {
 protected:
  ListReport() { writeFile("KLOVIX10.MHZ", "33\r\n"); }

  // Only queues the keys. The report must be written before run is called, and further keys for
  // page prompts or messages are typed after this call.
  void list(const std::string& typed) { display.type(" 7" + typed + "\r"); }

  // Needs the first page or a later one to be on screen unscrolled. "REPORT -- " covers columns 33
  // to 42, so the name starts at column 43 in its own colour.
  void expectHeader(const std::string& baseName) {
    EXPECT_EQ(row(1), padded(""));
    EXPECT_EQ(row(2), padded(std::string(32, ' ') + "REPORT -- " + baseName));
    EXPECT_EQ(fg(2, 33), 9);
    EXPECT_EQ(fg(2, 42), 9);
    EXPECT_EQ(fg(2, 43), 2);
    EXPECT_EQ(row(3), padded(""));
    EXPECT_EQ(row(4), padded(kColumnHeader));
    // With nine blanks in front, the D of DATE is in column 10, and the last E of FILE is in
    // column 72.
    EXPECT_EQ(fg(4, 10), 14);
    EXPECT_EQ(fg(4, 72), 14);
    EXPECT_EQ(row(5), std::string(80, '-'));
    EXPECT_EQ(fg(5, 1), 4);
    EXPECT_EQ(fg(5, 80), 4);
  }
};

// Pairs a record as stored with its expected row. The number in shown must equal screenRow - 5,
// since row 6 holds record 1.
struct TableRow {
  int screenRow;
  std::string fileLine;  // without its CR LF
  std::string shown;
};

TEST_F(ListReport, ShowsTheHeaderAndOneRowPerRecordColumnForColumn) {
  const TableRow rows[] = {
      {6, R"("03-14-1994","A ",95,10,21,22,1,"WEEK1.FIL")",
       "  1 ) 03-14-1994   A      95 %    10       21        22      1   WEEK1.FIL"},
      {7, R"("03-15-1994","A+",100,10,20,20,0,"WEEK1.FIL")",
       "  2 ) 03-15-1994   A+    100 %    10       20        20      0   WEEK1.FIL"},
      // A one-digit score moves the rest of its row one column left.
      {8, R"("03-16-1994","F ",5,10,20,30,10,"WEEK3.FIL")",
       "  3 ) 03-16-1994   F      5 %    10       20        30      10   WEEK3.FIL"},
      {15, R"("03-21-1994","F ",60,10,20,33,13,"WEEK2.FIL")",
       " 10 ) 03-21-1994   F      60 %    10       20        33      13   WEEK2.FIL"},
  };
  std::string bytes;
  int next = 6;
  // Fills the gaps between the chosen rows with standard records. After screen row 8, next is 9,
  // so row 15 gets 15 - 9 = 6 fillers before it and becomes record 10. The table must be in
  // ascending order, or the filler count would be negative.
  for (const TableRow& r : rows) {
    bytes += reportRecords(r.screenRow - next);
    bytes += r.fileLine + "\r\n";
    next = r.screenRow + 1;
  }
  writeFile("KIM.RPT", bytes);
  list("kim");
  run(menuCommands());

  expectHeader("KIM");
  for (const TableRow& r : rows) {
    EXPECT_EQ(row(r.screenRow), padded(r.shown)) << "screen row " << r.screenRow;
    EXPECT_EQ(fg(r.screenRow, 1), 15);
    // The number and the blank after it take columns 1 to 4; the bracket in column 5 starts the
    // second colour.
    EXPECT_EQ(fg(r.screenRow, 4), 15);
    EXPECT_EQ(fg(r.screenRow, 5), 1);
    EXPECT_EQ(fg(r.screenRow, static_cast<int>(r.shown.size())), 1);
    EXPECT_EQ(bg(r.screenRow, 5), 0);
  }
  // One empty row separates the last record from the end message, so with the last record on row
  // 15 the message is on row 17.
  EXPECT_EQ(row(16), padded(""));
  EXPECT_EQ(row(17), padded(std::string(22, ' ') + kEndMessage));
  EXPECT_EQ(fg(17, 23), 15);
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(ListReport, EmptyReportShowsTheHeaderAndTheEndMessage) {
  writeFile("KIM.RPT", "");
  list("kim");
  run(menuCommands());
  expectHeader("KIM");
  EXPECT_EQ(row(6), padded(""));
  // With no records the empty row is row 6, where record 1 would have been.
  EXPECT_EQ(row(7), padded(std::string(22, ' ') + kEndMessage));
  EXPECT_EQ(fg(7, 23), 15);
}

TEST_F(ListReport, NameInLowerCaseListsTheUpperCaseReport) {
  writeFile("KIM.RPT", reportRecords(1));
  list("kIm");
  run(menuCommands());
  EXPECT_EQ(at(2, 33, 13), "REPORT -- KIM");
  EXPECT_EQ(at(6, 1, 6), "  1 ) ");
}

// Sixteen records fill rows 6 to 21. The page is full but nothing follows, so the end message
// comes instead of the page prompt.
TEST_F(ListReport, SixteenRowsFillOnePageWithoutAPrompt) {
  writeFile("KIM.RPT", reportRecords(16));
  list("kim");
  run(menuCommands());
  EXPECT_EQ(at(21, 1, 6), " 16 ) ");
  EXPECT_EQ(row(22), padded(""));
  EXPECT_EQ(at(23, 23, kEndMessage.size()), kEndMessage);
}

TEST_F(ListReport, SeventeenthRowComesOnASecondPageAfterThePrompt) {
  writeFile("KIM.RPT", reportRecords(17));
  list("kim");
  // The keys end with the name, so the run stops at the page prompt and record 17 is not shown
  // yet.
  run(menuCommands());
  EXPECT_EQ(at(21, 1, 6), " 16 ) ");
  EXPECT_EQ(row(22), padded(""));
  EXPECT_EQ(row(23), padded(std::string(29, ' ') + kPagePrompt));
  EXPECT_EQ(fg(23, 30), 15);
}

TEST_F(ListReport, SecondPageRepeatsTheHeader) {
  writeFile("KIM.RPT", reportRecords(17));
  list("kim");
  display.type("p");
  run(menuCommands());
  expectHeader("KIM");
  // Numbering goes on across pages while the row position starts again at 6.
  EXPECT_EQ(row(6),
            padded(" 17 ) 03-14-1994   A      95 %    10       21        22      1   WEEK1.FIL"));
  EXPECT_EQ(at(8, 23, kEndMessage.size()), kEndMessage);
}

TEST_F(ListReport, RowsAfterTheLastPageRunOnAndScroll) {
  writeFile("KIM.RPT", reportRecords(230));
  list("kim");
  // Thirteen prompts follow records 16, 32 and so on up to 208.
  display.type(std::string(13, 'p'));
  run(menuCommands());
  // Row 225 and later follow the page of rows 209 to 224 without a prompt.
  EXPECT_EQ(at(6, 1, 6), " 215 )");
  EXPECT_EQ(at(21, 1, 6), " 230 )");
  EXPECT_EQ(row(22), padded(""));
  EXPECT_EQ(at(23, 23, kEndMessage.size()), kEndMessage);
}

// A row too wide for the screen is continued by the screen's own rule: the
// item that does not fit (here the word-list name) starts the next row.
TEST_F(ListReport, TooWideRowContinuesWithTheItemThatDoesNotFit) {
  // The row takes 70 columns up to the file name, and the 12 characters of ABCDEFGH.FIL would
  // reach column 82.
  writeFile("KIM.RPT", "\"03-15-1994\",\"A+\",100,100,200,300,100,\"ABCDEFGH.FIL\"\r\n");
  list("kim");
  run(menuCommands());
  EXPECT_EQ(row(6),
            padded("  1 ) 03-15-1994   A+    100 %    100       200        300      100   "));
  EXPECT_EQ(row(7), padded("ABCDEFGH.FIL"));
  EXPECT_EQ(fg(7, 1), 1);
  EXPECT_EQ(at(9, 23, kEndMessage.size()), kEndMessage);
}

// Up to 224 records the prompts are (records - 1) / 16 in whole numbers: 33 gives 2 and 224 gives
// 13. For 230 the formula would give 14, but the count stays at 13.
struct PagingCase {
  int records;
  int prompts;
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.records << " records"; }

class ListReportPaging : public ListReport, public ::testing::WithParamInterface<PagingCase> {};

// Exactly the keys the pages need: one per page prompt, one for the end
// message, then 0 at the main menu. Any prompt more or less leaves the 0 to
// the wrong wait.
TEST_P(ListReportPaging, WaitsOnceAtEachPagePromptAndAtTheEnd) {
  const PagingCase& c = GetParam();
  writeFile("KIM.RPT", reportRecords(c.records));
  list("kim");
  display.type(std::string(static_cast<std::size_t>(c.prompts), 'p') + "e0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(display.bells(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListReportPaging,
                         ::testing::Values(PagingCase{0, 0}, PagingCase{16, 0}, PagingCase{17, 1},
                                           PagingCase{33, 2}, PagingCase{224, 13},
                                           PagingCase{230, 13}),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, so the record counts in the table must be distinct.
                           return std::to_string(info.param.records) + "Records";
                         });

TEST_F(ListReport, MissingReportBringsTheBadNameScreenInGreen) {
  list("bob");
  run(menuCommands());
  EXPECT_EQ(row(12), padded(std::string(32, ' ') + "Bad  File  Name"));
  EXPECT_EQ(row(13), padded(""));
  EXPECT_EQ(row(14), padded(std::string(27, ' ') + "Please hit key to Re-Enter"));
  EXPECT_EQ(fg(12, 33), 2);
  EXPECT_EQ(fg(14, 28), 2);
  EXPECT_EQ(display.bells(), 1);
}

class ListReportBadNames : public ListReport, public ::testing::WithParamInterface<const char*> {};

// KIM.RPT exists, so kim.rpt and k* are refused for their form, while bob fails because no such
// report is there. The k leaves the bad-name screen, and the run stops at the new prompt.
TEST_P(ListReportBadNames, BringTheBadNameScreenThenTheListingAndPromptAgain) {
  writeFile("KIM.RPT", kReportLine);
  list(GetParam());
  display.type("k");
  run(menuCommands());
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(at(2, 1, 12), "KIM     .RPT");
  EXPECT_EQ(at(5, 1, 44), "Enter NAME of Report you want to ( LIST ) ? ");
  EXPECT_EQ(fg(5, 36), 2);
  EXPECT_EQ(readFile("KIM.RPT"), kReportLine);
}

INSTANTIATE_TEST_SUITE_P(Names, ListReportBadNames,
                         ::testing::Values("bob", "abcdefghi", "kim.rpt", "k*"));

// The 17 whole records put the damage on the second page, so one page prompt is passed before it
// is met.
struct BrokenCase {
  const char* label;
  std::string tail;  // after 17 whole records
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

class ListReportBroken : public ListReport, public ::testing::WithParamInterface<BrokenCase> {};

// The rows before the broken record are listed (the page prompt after row 16
// takes its key), then the listing ends in the main menu without a message.
TEST_P(ListReportBroken, EndsInTheMainMenuAfterTheWholeRows) {
  writeFile("KIM.RPT", reportRecords(17) + GetParam().tail);
  list("kim");
  // After p no key is spent on an end message; the 0 goes straight to the menu. An extra wait
  // would swallow it and run would not return 0.
  display.type("p0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(display.bells(), 0);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
}

// The broken report is closed on the way to the menu, so the next listing
// gets the file number.
TEST_P(ListReportBroken, NextListingStillWorks) {
  writeFile("KIM.RPT", reportRecords(17) + GetParam().tail);
  writeFile("ANN.RPT", reportRecords(1));
  list("kim");
  // The p turns the page, and 7 is then read by the main menu. The second listing must show the
  // complete one-record report, with its end message on row 8.
  display.type("p7ann\r");
  run(menuCommands());
  EXPECT_EQ(at(2, 33, 13), "REPORT -- ANN");
  EXPECT_EQ(at(8, 23, kEndMessage.size()), kEndMessage);
}

// CutShort stops after four of the eight fields. TrailingBlanks has no field at all, yet it must
// not count as a normal end of file.
INSTANTIATE_TEST_SUITE_P(Cases, ListReportBroken,
                         ::testing::Values(BrokenCase{"CutShort",
                                                      "\"03-15-1994\",\"A+\",100,10\r\n"},
                                           BrokenCase{"TrailingBlanks", "   "}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace klovix
