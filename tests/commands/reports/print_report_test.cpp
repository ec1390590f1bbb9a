/*
 * Checks what menu choice 8 sends to the printer and how it reacts when the report or the printer
 * is unusable. The printer in the fixture keeps accepted jobs with title and bytes, and its
 * answers to the check and to the submit can be set separately. Successful runs are compared byte
 * for byte with kHead, the rows and a closing empty line. Statuses and files must be set before
 * run, since the whole command plays out inside that call.
 */
#include <gtest/gtest.h>

#include "commands/command_list.hpp"
#include "support/report_records.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::kReportLine;
using testing::Scenario;

// Text that precedes the first row of a printed report for KIM. Tests that use it must print that
// report, as the name is part of the text.
const std::string kHead =
    std::string("\r\n\r\n") + std::string(32, ' ') + "REPORT -- KIM\r\n" + "\r\n" +
    "         DATE    GRADE   SCORE   WORDS   CORRECT   TRIES   WRONG    FILE\r\n" +
    // The ruler fills the 80th column, which ends the printed line by
    // itself; its own line end then gives an empty line.
    std::string(80, '-') + "\r\n" + "\r\n";

class PrintReport : public Scenario {
 protected:
  PrintReport() { writeFile("KLOVIX10.MHZ", "33\r\n"); }
};

// The file field is written to KIM.RPT; rows is what must appear between kHead and the closing
// line end, so it is empty for an empty report.
struct PrintCase {
  const char* label;
  std::string file;
  std::string rows;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.label; }

class PrintReportBytes : public PrintReport, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(PrintReportBytes, PrintsTheTableAsOneJobAndReturnsAtOnce) {
  const PrintCase& c = GetParam();
  writeFile("KIM.RPT", c.file);
  // The 0 directly after the name's Enter shows that no key wait follows printing; a wait would
  // take the 0 and run would not return 0.
  display.type(" 8kim\r0");
  EXPECT_EQ(run(menuCommands()), 0);
  // ASSERT stops the test here if the count is wrong, before jobs()[0] is read from an empty list.
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0].title, "KIM");
  // The extra line end is printed only after a complete report; the test with a record cut short
  // expects the bytes without it.
  EXPECT_EQ(printer.jobs()[0].bytes, kHead + c.rows + "\r\n");
  EXPECT_EQ(display.bells(), 0);
  EXPECT_EQ(readFile("KIM.RPT"), c.file);
}

// TenthRow builds its rows in a lambda called on the spot. Numbers below 10 get two leading blanks
// and 10 gets one, so the bracket stays in column 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintReportBytes,
    ::testing::Values(
        PrintCase{"Empty", "", ""},
        PrintCase{"ThreeRecords",
                  kReportLine + "\"03-15-1994\",\"A+\",100,10,20,20,0,\"WEEK1.FIL\"\r\n" +
                      "\"03-16-1994\",\"F \",5,10,20,30,10,\"WEEK3.FIL\"\r\n",
                  "  1 ) 03-14-1994   A      95 %    10       21        22      1   WEEK1.FIL\r\n"
                  "  2 ) 03-15-1994   A+    100 %    10       20        20      0   WEEK1.FIL\r\n"
                  "  3 ) 03-16-1994   F      5 %    10       20        30      10   WEEK3.FIL\r\n"},
        PrintCase{
            "TenthRow", testing::reportRecords(10),
            [] {
              std::string rows;
              for (int i = 1; i <= 10; ++i) {
                rows +=
                    (i < 10 ? "  " : " ") + std::to_string(i) +
                    " ) 03-14-1994   A      95 %    10       21        22      1   WEEK1.FIL\r\n";
              }
              return rows;
            }()}),
    [](const auto& info) { return std::string(info.param.label); });

// The check status is the printer's answer when asked about its state, the submit status its
// answer to the finished job. With both Ok, the failure has to come from the typed name.
struct FailureCase {
  const char* label;
  const char* typed;
  PrinterStatus check;
  PrinterStatus submit;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class PrintReportFailures : public PrintReport,
                            public ::testing::WithParamInterface<FailureCase> {};

// A bad name and a printer failure share one screen, so the same checks hold for the five cases.
TEST_P(PrintReportFailures, BringTheBadNameOrPrinterScreen) {
  const FailureCase& c = GetParam();
  writeFile("KIM.RPT", kReportLine);
  printer.setCheckStatus(c.check);
  printer.setSubmitStatus(c.submit);
  display.type(std::string(" 8") + c.typed + "\r");
  run(menuCommands());
  // 20 blanks, 41 characters of text and 19 blanks make up the full 80 columns.
  EXPECT_EQ(row(12), std::string(20, ' ') + "Bad  File  Name    OR    Printer  Not  On" +
                         std::string(19, ' '));
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(12, 21), 2);
  EXPECT_EQ(fg(14, 28), 2);
  EXPECT_EQ(display.bells(), 1);
  // A refused submit leaves no job behind either.
  EXPECT_TRUE(printer.jobs().empty());
}

TEST_P(PrintReportFailures, RestartWithTheListingAndPrompt) {
  const FailureCase& c = GetParam();
  writeFile("KIM.RPT", kReportLine);
  printer.setCheckStatus(c.check);
  printer.setSubmitStatus(c.submit);
  // The k leaves the failure screen. The command then starts over with its listing, even where the
  // name was good and only the printer failed.
  display.type(std::string(" 8") + c.typed + "\rk");
  run(menuCommands());
  EXPECT_EQ(at(2, 1, 12), "KIM     .RPT");
  EXPECT_EQ(at(5, 1, 45), "Enter NAME of Report you want to ( PRINT ) ? ");
  EXPECT_EQ(fg(5, 36), 2);
}

constexpr PrinterStatus kOk = PrinterStatus::Ok;
constexpr PrinterStatus kWriteFailure = PrinterStatus::WriteFailure;

INSTANTIATE_TEST_SUITE_P(Cases, PrintReportFailures,
                         ::testing::Values(FailureCase{"PrinterNotOn", "kim", kWriteFailure, kOk},
                                           FailureCase{"PrinterFailsToTakeTheJob", "kim", kOk,
                                                       kWriteFailure},
                                           FailureCase{"MissingReport", "bob", kOk, kOk},
                                           FailureCase{"NineCharacters", "abcdefghi", kOk, kOk},
                                           FailureCase{"Dot", "kim.rpt", kOk, kOk}),
                         [](const auto& info) { return std::string(info.param.label); });

// A record cut short ends the printout in the main menu without a message;
// the lines printed before it have gone to the printer.
TEST_F(PrintReport, RecordCutShortEndsInTheMenuWithTheRowsBeforeItPrinted) {
  // The second record ends after three of its eight fields, so the job holds the heading and row 1
  // only.
  writeFile("KIM.RPT", kReportLine + "\"03-15-1994\",\"A+\",100\r\n");
  display.type(" 8kim\r0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(display.bells(), 0);
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(
      printer.jobs()[0].bytes,
      kHead + "  1 ) 03-14-1994   A      95 %    10       21        22      1   WEEK1.FIL\r\n");
}

// OutOfPaper is handled differently from WriteFailure: no screen, no bell and no key wait, so the
// 0 is read by the menu.
TEST_F(PrintReport, PrinterOutOfPaperReturnsToTheMenuWithoutAMessage) {
  writeFile("KIM.RPT", kReportLine);
  printer.setCheckStatus(PrinterStatus::OutOfPaper);
  display.type(" 8kim\r0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(display.bells(), 0);
  EXPECT_TRUE(printer.jobs().empty());
}

TEST_F(PrintReport, EnterAlonePrintsNothing) {
  writeFile("KIM.RPT", kReportLine);
  display.type(" 8\r0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_TRUE(printer.jobs().empty());
  // An empty name leaves the command before the printer is even asked for its status.
  EXPECT_EQ(printer.checks(), 0);
}

}  // namespace
}  // namespace klovix
