/*
 * Checks how Printer lays out text on an 80-column line and how it hands finished printouts to its
 * port. The table-driven cases feed a list of steps to a Printer and compare the bytes still
 * pending and the column count, without starting a printout. The later tests go through begin(),
 * print() and finish(), where the port receives the collected bytes as one job. The headless port
 * keeps the jobs and can be told to refuse at the check or at the submission, which is how the
 * failure tests reach both ends of a printout.
 */
#include "console/printer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.hpp"
#include "present/headless/headless_printer_port.hpp"

namespace klovix {
namespace {

// One printer operation of a case: a text or a number with its separator, or
// a column step.
struct Step {
  // The kind decides which of the other fields the test reads: text and sep, number and sep, or
  // column alone.
  enum class Kind { Text, Number, ColumnStep };
  Kind kind;
  std::string text;
  float number = 0;
  Separator sep = Separator::None;
  int column = 0;
};

Step text(std::string t, Separator sep) { return {Step::Kind::Text, std::move(t), 0, sep, 0}; }
Step number(float n, Separator sep) { return {Step::Kind::Number, {}, n, sep, 0}; }
// The column is counted from 1, while columnCount() counts the characters already on the line:
// after a step to column 10 the count is 9.
Step step(int column) { return {Step::Kind::ColumnStep, {}, 0, Separator::None, column}; }

std::string blanks(int n) { return std::string(n, ' '); }

struct RuleCase {
  const char* name;
  std::vector<Step> steps;
  std::string bytes;
  // Characters on the unfinished line, so 0 means the next item starts a line.
  int columnAfter;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class PrinterRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PrinterRules, BytesAndColumnCountAreWhatTheRulesSay) {
  const RuleCase& c = GetParam();
  HeadlessPrinterPort port;
  Printer printer(port);
  for (const Step& s : c.steps) {
    switch (s.kind) {
      case Step::Kind::Text: printer.print(s.text, s.sep); break;
      case Step::Kind::Number: printer.printNumber(s.number, s.sep); break;
      case Step::Kind::ColumnStep: printer.columnStep(s.column); break;
    }
  }
  // No begin() or finish() is called, so the bytes are still in the printer and can be read before
  // the port gets them.
  EXPECT_EQ(printer.pending(), c.bytes);
  EXPECT_EQ(printer.columnCount(), c.columnAfter);
}

// Exactly one full line, the boundary at which the printer ends the line without being asked.
const std::string k80(80, 'x');

// The line end that comes with column 80 is separate from the one Separator::End adds, so 80
// characters with End give two. An item too long for the rest of the line moves down whole: from
// count 59, 30 more would make 89, so it starts a new line. Zones are 14 wide; text that fills one
// exactly stands at the next zone's start and still skips it, giving 14 + 14 blanks and the next
// item at column 29. After the fifth zone the line ends without padding.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterRules,
    ::testing::Values(
        RuleCase{"EightyCharactersEndedGiveTheLineAndAnEmptyLine",
                 {text(k80, Separator::End)},
                 k80 + "\r\n\r\n",
                 0},
        RuleCase{
            "EightiethColumnEndsTheLineByItself", {text(k80, Separator::None)}, k80 + "\r\n", 0},
        RuleCase{"SeventyNineCharactersEndedGiveOneLine",
                 {text(std::string(79, 'x'), Separator::End)},
                 std::string(79, 'x') + "\r\n",
                 0},
        RuleCase{"LongItemRunsOnToTheNextLine",
                 {text(std::string(100, 'y'), Separator::None)},
                 std::string(80, 'y') + "\r\n" + std::string(20, 'y'),
                 20},
        RuleCase{
            "ZonesStartAtColumns1_15_29_43_57ThenANewLine",
            {text("A", Separator::Zone), text("B", Separator::Zone), text("C", Separator::Zone),
             text("D", Separator::Zone), text("E", Separator::Zone), text("F", Separator::None)},
            "A" + blanks(13) + "B" + blanks(13) + "C" + blanks(13) + "D" + blanks(13) + "E\r\nF",
            1},
        RuleCase{"ExactZoneFillSkipsAZone",
                 {text(std::string(14, 'a'), Separator::Zone), text("b", Separator::None)},
                 std::string(14, 'a') + blanks(14) + "b",
                 29},
        RuleCase{"ColumnStepForwardPadsWithBlanks",
                 {text("abc", Separator::None), step(10), text("x", Separator::None)},
                 "abc" + blanks(6) + "x",
                 10},
        RuleCase{
            "ColumnStepBackEndsTheLine", {step(30), step(5)}, blanks(29) + "\r\n" + blanks(4), 4},
        RuleCase{"ItemThatDoesNotFitStartsANewLine",
                 {step(60), text(std::string(30, 'y'), Separator::None)},
                 blanks(59) + "\r\n" + std::string(30, 'y'),
                 30},
        RuleCase{"ItemThatFitsExactlyFillsTheLineThenEndsIt",
                 {step(51), text(std::string(30, 'y'), Separator::End)},
                 blanks(50) + std::string(30, 'y') + "\r\n\r\n",
                 0},
        RuleCase{"NumbersInScreenForm",
                 {number(0, Separator::None), number(5, Separator::None),
                  number(-3, Separator::None), number(100, Separator::End)},
                 " 0  5 -3  100 \r\n",
                 0},
        RuleCase{"WordEntriesFiveToALine",
                 {number(1, Separator::None), text(") CAT", Separator::Zone),
                  number(10, Separator::None), text(") DOG", Separator::Zone)},
                 " 1 ) CAT" + blanks(6) + " 10 ) DOG" + blanks(5),
                 28}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Printer, PrintoutGoesToThePortAsOneJobAtItsEnd) {
  HeadlessPrinterPort port;
  Printer printer(port);
  printer.begin("WEEK1");
  printer.print("FILE -- WEEK1");
  printer.print("CAT", Separator::Zone);
  // Printed text must stay in the printer until finish(), or the port would see pieces of a
  // printout as separate jobs.
  EXPECT_TRUE(port.jobs().empty());
  printer.finish();

  ASSERT_EQ(port.jobs().size(), 1u);
  EXPECT_EQ(port.jobs()[0].title, "WEEK1");
  // print() without a separator ends the line. The zone pads CAT from 3 to 14 columns, hence 11
  // blanks.
  EXPECT_EQ(port.jobs()[0].bytes, "FILE -- WEEK1\r\nCAT" + blanks(11));
  EXPECT_EQ(printer.pending(), "");
  // One printout asks the port for its state once, not once per print() call.
  EXPECT_EQ(port.checks(), 1);
}

TEST(Printer, ColumnCountCarriesOnIntoTheNextPrintout) {
  HeadlessPrinterPort port;
  Printer printer(port);
  printer.begin("A");
  printer.print("abc", Separator::None);
  printer.finish();
  printer.begin("B");
  printer.columnStep(10);
  printer.finish();
  ASSERT_EQ(port.jobs().size(), 2u);
  // The count of 3 left by "abc" survives finish(), so stepping to column 10 needs 6 blanks
  // instead of 9.
  EXPECT_EQ(port.jobs()[1].bytes, blanks(6));
}

TEST(Printer, PrintoutLeftPartWayIsHandedOverWhenTheNextBegins) {
  HeadlessPrinterPort port;
  Printer printer(port);
  printer.begin("WEEK1");
  printer.print("FIRST HALF");
  printer.begin("WEEK2");
  ASSERT_EQ(port.jobs().size(), 1u);
  EXPECT_EQ(port.jobs()[0].title, "WEEK1");
  // begin() submits the unfinished text under its old title before the new printout starts, so
  // nothing printed is lost when finish() was not reached.
  EXPECT_EQ(port.jobs()[0].bytes, "FIRST HALF\r\n");
}

TEST(Printer, AbandonIgnoresARefusingPort) {
  HeadlessPrinterPort port;
  Printer printer(port);
  printer.begin("WEEK1");
  printer.print("PART", Separator::None);
  port.setSubmitStatus(PrinterStatus::WriteFailure);
  // abandon() must not throw even though the port would refuse a job, unlike finish(), which
  // reports the refusal as a Failure.
  EXPECT_NO_THROW(printer.abandon());
  EXPECT_EQ(printer.pending(), "");
  // The four columns of PART go with the dropped text and must not shift what is printed next.
  EXPECT_EQ(printer.columnCount(), 0);
}

// Pairs what the port answers with the error code that the thrown Failure must carry.
struct FailureCase {
  const char* name;
  PrinterStatus status;
  ErrorCode code;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class PrinterFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PrinterFailures, RefusalAtTheStartFailsBeforeAnythingIsPrinted) {
  HeadlessPrinterPort port;
  port.setCheckStatus(GetParam().status);
  Printer printer(port);
  try {
    printer.begin("WEEK1");
    // Reached when begin() returns normally, which would otherwise let the test pass without any
    // exception.
    FAIL() << "begin() went on with a printer that is not on";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, GetParam().code);
  }
  EXPECT_TRUE(port.jobs().empty());
}

TEST_P(PrinterFailures, RefusedJobFailsAndNothingOfItCountsAsPrinted) {
  HeadlessPrinterPort port;
  Printer printer(port);
  printer.begin("WEEK1");
  printer.print("abc", Separator::None);
  printer.finish();
  printer.begin("WEEK2");
  printer.print("defg", Separator::None);
  // Set after begin(), and separate from the check status, so the printout starts normally and the
  // refusal comes at the submission.
  port.setSubmitStatus(GetParam().status);
  try {
    printer.finish();
    FAIL() << "finish() went on with a printer that refused the job";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, GetParam().code);
  }
  EXPECT_EQ(printer.pending(), "");
  // The accepted "abc" left the count at 3. "defg" would have raised it to 7, but a refused job
  // puts it back to its value before that printout.
  EXPECT_EQ(printer.columnCount(), 3);
}

// Each status runs through both tests above, so a refusal at the check and one at the submission
// must give the same code.
INSTANTIATE_TEST_SUITE_P(
    Codes, PrinterFailures,
    ::testing::Values(FailureCase{"NotReady", PrinterStatus::NotReady, ErrorCode::DeviceTimeout},
                      FailureCase{"WriteFailure", PrinterStatus::WriteFailure,
                                  ErrorCode::DeviceFault},
                      FailureCase{"OutOfPaper", PrinterStatus::OutOfPaper, ErrorCode::OutOfPaper}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix
