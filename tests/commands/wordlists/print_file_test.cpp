/*
 * Runs the print command on stored lists and compares the captured print jobs byte for byte, along
 * with the screen and the bells. Most tests use the scenario's own printer and set a lasting
 * status on it. The ones on WatchedPrinter build their own Console and Shell in runOn, because
 * they need a printer that refuses a set number of times and then works, and that sees the screen
 * when a job arrives. As in the other scenario tests, a final 0 proves the way back to the main
 * menu, and kScriptEnd leaves the message screen up to be read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::kScriptEnd;
using testing::NameCase;
using testing::wordListBytes;
using testing::WordListScenario;

// The printed header of the list `baseName`.
std::string printedHeader(const std::string& baseName) {
  return "\r\n" + std::string(29, ' ') + "FILE -- " + baseName + "\r\n\r\n" + std::string(79, '-') +
         "\r\n";
}

class PrintFile : public WordListScenario {
 protected:
  // "cat" is stored in small letters on purpose: it must come out as stored, since printing does
  // not turn words into capitals.
  PrintFile() { writeFile("WEEK1.FIL", wordListBytes({"cat", "DOG", "ICE CREAM"})); }
};

TEST_F(PrintFile, PrintsTheHeaderAndTheEntriesAsOneJob) {
  EXPECT_EQ(runWith(" 3week1\r0"), 0);
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0].title, "WEEK1");
  // Entries are set in zones of 14 columns. "  1 ) cat" is padded from 9 to 14, while "  3 ) ICE
  // CREAM" has 15 characters, spills into a second zone and gets 13 blanks to reach 28.
  EXPECT_EQ(printer.jobs()[0].bytes, printedHeader("WEEK1") + "  1 ) cat     " + "  2 ) DOG     " +
                                         "  3 ) ICE CREAM" + std::string(13, ' ') + "\r\n\r\n");
  EXPECT_EQ(display.bells(), 0);
  EXPECT_TRUE(showsMainMenu()) << screenDump();
}

TEST_F(PrintFile, EntryFillingColumn80EndsTheLineByItself) {
  // Four entries fill 4 x 14 = 56 columns; the fifth adds 6 for its number and 18 for the word,
  // which makes exactly 80.
  const std::string w18 = "ABCDEFGHIJKLMNOPQR";
  writeFile("FULL.FIL", wordListBytes({"A", "B", "C", "D", w18, "F"}));
  EXPECT_EQ(runWith(" 3full\r0"), 0);
  ASSERT_EQ(printer.jobs().size(), 1u);
  const std::string line =
      "  1 ) A       "
      "  2 ) B       "
      "  3 ) C       "
      "  4 ) D       "
      "  5 ) " +
      w18;
  ASSERT_EQ(line.size(), 80u);
  // The full row is followed by a single line end. The step to the next zone is then taken on the
  // new row, so entry 6 comes after 14 blanks, at column 15.
  EXPECT_EQ(printer.jobs()[0].bytes, printedHeader("FULL") + line + "\r\n" + std::string(14, ' ') +
                                         "  6 ) F       " + "\r\n\r\n");
}

TEST_F(PrintFile, EmptyListPrintsTheHeaderAndTwoLineEnds) {
  writeFile("EMPTY.FIL", "");
  EXPECT_EQ(runWith(" 3empty\r0"), 0);
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0].bytes, printedHeader("EMPTY") + "\r\n\r\n");
}

// A printer that refuses its first printouts, and notes what the screen
// shows whenever a printout is handed over.
class WatchedPrinter : public HeadlessPrinterPort {
 public:
  int refusedChecks = 0;
  int refusedSubmits = 0;
  // Not owned. It must be set before the first submit, which reads through it without a check.
  const TextScreen* screen = nullptr;
  std::vector<std::string> rowsAtSubmit;

  PrinterStatus check() override {
    // The base class still sees the check, but its answer is dropped: only the countdown decides
    // what is returned.
    HeadlessPrinterPort::check();
    if (refusedChecks == 0) return PrinterStatus::Ok;
    --refusedChecks;
    return PrinterStatus::WriteFailure;
  }
  PrinterStatus submit(std::string_view title, std::string_view bytes) override {
    // Each submit replaces the rows of the one before. They are taken before the refusal is
    // decided, so a refused printout is recorded too.
    rowsAtSubmit.clear();
    for (int r = 1; r <= TextScreen::kRows; ++r) rowsAtSubmit.push_back(screen->rowText(r));
    if (refusedSubmits == 0) return HeadlessPrinterPort::submit(title, bytes);
    // A refused printout is not passed to the base class, so it does not turn up in jobs().
    --refusedSubmits;
    return PrinterStatus::WriteFailure;
  }
};

class PrintFileOnWatchedPrinter : public PrintFile {
 protected:
  int runOn(std::string_view keys) {
    Console console({display, display, speaker, BeepVia::TerminalBell, port, dir_.string()});
    // The pointer leads into a Console that is gone once runOn returns. Tests must therefore look
    // at the copied rowsAtSubmit and not at the screen itself.
    port.screen = &console.textScreen();
    Shell shell(console, menuCommands(), 0.0);
    display.type(keys);
    try {
      shell.run();
    } catch (const ProgramEnd& end) {
      // The shell reports its end by throwing ProgramEnd, and the exit status inside becomes the
      // result, to be compared as with runWith.
      return end.exitStatus;
    }
  }
  const std::string wholePrintout = printedHeader("WEEK1") + "  1 ) cat     " + "  2 ) DOG     " +
                                    "  3 ) ICE CREAM" + std::string(13, ' ') + "\r\n\r\n";
  WatchedPrinter port;
};

TEST_F(PrintFileOnWatchedPrinter, TheScreenStaysEmptyWhilePrinting) {
  EXPECT_EQ(runOn(" 3week1\r0"), 0);
  ASSERT_EQ(port.jobs().size(), 1u);
  EXPECT_EQ(port.rowsAtSubmit, std::vector<std::string>(TextScreen::kRows, std::string(80, ' ')));
}

TEST_F(PrintFileOnWatchedPrinter, PrinterSwitchedOnAfterTheScreenPrintsTheList) {
  port.refusedChecks = 1;
  // The "k" leaves the message screen, and the name is typed again without a menu key because the
  // command starts over by itself.
  EXPECT_EQ(runOn(" 3week1\rkweek1\r0"), 0);
  ASSERT_EQ(port.jobs().size(), 1u);
  EXPECT_EQ(port.jobs()[0].bytes, wholePrintout);
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(PrintFileOnWatchedPrinter, PrintoutRefusedAtTheEndIsPrintedWholeNextTime) {
  // Here the check succeeds and the refusal comes only when the finished printout is handed over.
  // The second try must deliver one whole job, with nothing left over from the first.
  port.refusedSubmits = 1;
  EXPECT_EQ(runOn(" 3week1\rkweek1\r0"), 0);
  ASSERT_EQ(port.jobs().size(), 1u);
  EXPECT_EQ(port.jobs()[0].bytes, wholePrintout);
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(PrintFile, PrinterNotOnShowsItsScreen) {
  printer.setCheckStatus(PrinterStatus::WriteFailure);
  EXPECT_EQ(runWith(" 3week1\r"), kScriptEnd);
  EXPECT_EQ(row(12), std::string(20, ' ') + "Bad  File  Name    OR    Printer  Not  On" +
                         std::string(19, ' '))
      << screenDump();
  EXPECT_EQ(row(13), std::string(80, ' '));
  EXPECT_EQ(at(14, 28, 26), "Please hit key to Re-Enter");
  EXPECT_EQ(fg(12, 21), 2);
  EXPECT_EQ(display.bells(), 1);
  EXPECT_TRUE(printer.jobs().empty());
}

TEST_F(PrintFile, PrinterNotOnStartsPrintFileAgain) {
  printer.setCheckStatus(PrinterStatus::WriteFailure);
  EXPECT_EQ(runWith(" 3week1\rk"), kScriptEnd);
  EXPECT_EQ(at(2, 1, 18), "WEEK1   .FIL      ") << screenDump();
  EXPECT_EQ(at(5, 1, 43), "Enter NAME of File you want to ( PRINT ) ? ");
}

TEST_F(PrintFile, WriteFailureAtTheEndShowsTheScreen) {
  // The printer passes the check and fails at the hand-over, which must lead to the same screen as
  // a failed check.
  printer.setSubmitStatus(PrinterStatus::WriteFailure);
  EXPECT_EQ(runWith(" 3week1\r"), kScriptEnd);
  EXPECT_EQ(at(12, 21, 41), "Bad  File  Name    OR    Printer  Not  On") << screenDump();
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(PrintFile, OtherPrinterFailuresReturnToTheMenuWithoutAMessage) {
  // Only WriteFailure brings up the message. These two go back to the menu without a key wait, so
  // the 0 follows the name directly.
  for (PrinterStatus status : {PrinterStatus::OutOfPaper, PrinterStatus::NotReady}) {
    printer.setCheckStatus(status);
    EXPECT_EQ(runWith(" 3week1\r0"), 0);
    EXPECT_TRUE(showsMainMenu()) << screenDump();
  }
  EXPECT_EQ(display.bells(), 0);
  EXPECT_TRUE(printer.jobs().empty());
}

class PrintFileBadName : public PrintFile, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PrintFileBadName, ShowsTheBadNameOrPrinterScreen) {
  // A missing file and a malformed name share the screen of the printer failure. "week1.fil" is
  // refused although WEEK1.FIL exists, because the extension must not be typed.
  EXPECT_EQ(runWith(std::string(" 3") + GetParam().typed + "\r"), kScriptEnd);
  EXPECT_EQ(at(12, 21, 41), "Bad  File  Name    OR    Printer  Not  On") << screenDump();
  EXPECT_EQ(display.bells(), 1);
  EXPECT_TRUE(printer.jobs().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, PrintFileBadName,
                         ::testing::Values(NameCase{"Missing", "week2"},
                                           NameCase{"NineCharacters", "week1week"},
                                           NameCase{"WithExtension", "week1.fil"},
                                           NameCase{"Star", "*"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(PrintFile, DataEndingInBlanksHandsOverWhatWasPrinted) {
  // The two blanks after the last line keep the data from being at its end, so one more read is
  // tried and finds no field. The job then holds the two entries without the closing line ends,
  // and the menu returns in silence.
  writeFile("WEEK1.FIL", wordListBytes({"CAT", "DOG"}) + "  ");
  EXPECT_EQ(runWith(" 3week1\r0"), 0);
  EXPECT_EQ(display.bells(), 0);
  ASSERT_EQ(printer.jobs().size(), 1u);
  EXPECT_EQ(printer.jobs()[0].bytes, printedHeader("WEEK1") + "  1 ) CAT     " + "  2 ) DOG     ");
}

}  // namespace
}  // namespace klovix
