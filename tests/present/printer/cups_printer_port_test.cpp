/*
 * Checks the CUPS printer port at three levels: the functions that turn text into UTF-8 and queue
 * attributes into a status, the port called directly, and the port beneath a Printer, where a
 * failed status surfaces as a DeviceFault. The tests that print start a private cupsd in SetUp, go
 * through begin, print and finish, and then wait for the bytes the queue wrote. The server libcups
 * talks to is set for the whole process, so each fixture sets it again for its own cupsd.
 */
#include "present/cups/cups_printer_port.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "console/failure.hpp"
#include "console/printer.hpp"
#include "present/printer/printer_setting.hpp"
#include "present/printer/private_cups_server.hpp"

namespace klovix {
namespace {

using testing::PrivateCupsServer;

// The bytes of a small printout: a header line and one zone of entries.
void printSample(Printer& printer) {
  printer.print("");
  // Columns count from 1: a step to column 30 puts 29 spaces before the title, as kSampleBytes
  // expects.
  printer.columnStep(30);
  printer.print("FILE -- WEEK1");
  printer.printNumber(1, Separator::None);
  printer.print(") CAT", Separator::Zone);
  printer.endLine();
}
const std::string kSampleBytes =
    "\r\n" + std::string(29, ' ') + "FILE -- WEEK1\r\n 1 ) CAT" + std::string(6, ' ') + "\r\n";

class CupsPrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivateCupsServer::unavailable())
      GTEST_SKIP() << "no private CUPS server: " << *why;
    server_.emplace();
    testing::useCupsServer(server_->socketPath());
    // A default named by the environment would win over the server's own.
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
  }

  std::optional<PrivateCupsServer> server_;
};

TEST_F(CupsPrinterPortTest, PrintoutArrivesAsOneJobWithTheExactBytes) {
  CupsPrinterPort port(PrivateCupsServer::kQueue);
  Printer printer(port);
  printer.begin("WEEK1");
  printSample(printer);
  printer.finish();

  EXPECT_EQ(server_->awaitPrintout(kSampleBytes), kSampleBytes) << server_->errorLog();
  EXPECT_EQ(server_->jobTitles(), std::vector<std::string>{"WEEK1"});
}

// A text queue's filter reads UTF-8, so the code page's letters reach it in
// that form; the printer's own control bytes stay as they are.
TEST_F(CupsPrinterPortTest, AccentedWordsReachTheQueueInUtf8) {
  CupsPrinterPort port(PrivateCupsServer::kQueue);
  Printer printer(port);
  printer.begin("WEEK2");
  // The last word is split after \xA5 because a hex escape takes in every hex digit that follows,
  // and the A of ATA is one.
  for (const char* word : {"1 ) CAF\x90", "2 ) NA\x8BVE",
                           "3 ) PI\xA5"
                           "ATA"})
    printer.print(word);
  printer.finish();

  const std::string expected =
      "1 ) CAF\u00C9\r\n2 ) NA\u00EFVE\r\n3 ) PI\u00D1"
      "ATA\r\n";
  EXPECT_EQ(server_->awaitPrintout(expected), expected) << server_->errorLog();
}

TEST(CupsQueueText, CodePageBytesBecomeUtf8AndControlsStay) {
  // Only the bytes from 0x80 up change here: 0x80 becomes C cedilla, 0xE1 sharp s, 0xFE a black
  // square and 0xFF a no-break space. Form feed, escape and 0x7F pass through as single bytes.
  EXPECT_EQ(textForQueue("\f\x1B\x7F AZ\x80\xE1\xFE\xFF\r\n"),
            "\f\x1B\x7F AZ\u00C7\u00DF\u25A0\u00A0\r\n");
}

TEST_F(CupsPrinterPortTest, UnsetSettingPrintsOnTheServersDefaultDestination) {
  const auto port = makePrinterPort(PrinterSetting{}, [](const std::string& queue) {
    return std::make_unique<CupsPrinterPort>(queue);
  });
  Printer printer(*port);
  printer.begin("SMITH");
  printSample(printer);
  printer.finish();

  // kQueue is also the server's default destination, so its output holds the job although the test
  // names no queue.
  EXPECT_EQ(server_->awaitPrintout(kSampleBytes), kSampleBytes) << server_->errorLog();
}

struct RefusalCase {
  const char* name;
  // A pointer to member, so that one test body can run with either way of refusing; the test
  // applies it to the live server.
  void (PrivateCupsServer::*refuse)() const;
};

// GoogleTest finds this overload through the argument's namespace and shows the case's name
// instead of its raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CupsRefusingQueue : public CupsPrinterPortTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CupsRefusingQueue, PrintoutFailsWithDeviceFaultAtItsStart) {
  (*server_.*GetParam().refuse)();
  CupsPrinterPort port(PrivateCupsServer::kQueue);
  Printer printer(port);
  try {
    printer.begin("WEEK1");
    FAIL() << "begin() went on with a queue that cannot print";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, ErrorCode::DeviceFault);
  }
}

// The queue still takes jobs at begin() and refuses only once the sample is printed, so finish()
// is the step that has to throw, and no job may be left on the server.
TEST_P(CupsRefusingQueue, QueueThatRefusesBeforeTheEndFailsTheSubmission) {
  CupsPrinterPort port(PrivateCupsServer::kQueue);
  Printer printer(port);
  printer.begin("WEEK1");
  printSample(printer);
  (*server_.*GetParam().refuse)();
  try {
    printer.finish();
    FAIL() << "finish() went on with a queue that cannot print";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, ErrorCode::DeviceFault);
  }
  EXPECT_TRUE(server_->jobTitles().empty());
}

// The last argument names each instance after its case, so a failure reads as Rejecting or Stopped
// instead of an index. GoogleTest wants such names unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Refusals, CupsRefusingQueue,
                         ::testing::Values(RefusalCase{"Rejecting", &PrivateCupsServer::rejectJobs},
                                           RefusalCase{"Stopped", &PrivateCupsServer::stopQueue}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CupsPrinterPortTest, UnknownQueueIsAWriteFailure) {
  CupsPrinterPort port("no-such-queue");
  // Without a Printer in between, the port answers with a status and does not throw.
  EXPECT_EQ(port.check(), PrinterStatus::WriteFailure);
  EXPECT_EQ(port.submit("WEEK1", kSampleBytes), PrinterStatus::WriteFailure);
}

// Needs no cupsd: the server is simply not there.
TEST(CupsPrinterPort, NoServerIsADeviceFault) {
  const auto dead = std::filesystem::temp_directory_path() / "klovix-no-cupsd" / "cups.sock";
  testing::useCupsServer(dead.string());
  CupsPrinterPort port;
  Printer printer(port);
  try {
    printer.begin("WEEK1");
    FAIL() << "begin() went on without a server";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, ErrorCode::DeviceFault);
  }
  // begin() has thrown by now, so the port is called directly to show that submitting without a
  // server also comes back as a status.
  EXPECT_EQ(port.submit("WEEK1", kSampleBytes), PrinterStatus::WriteFailure);
}

// The attributes are text, as CUPS reports them: state 3 is idle, 4 processing and 5 stopped, and
// several reasons are joined by commas.
struct QueueStatusCase {
  const char* name;
  const char* accepting;
  const char* state;
  const char* reasons;
  PrinterStatus expected;
};

void PrintTo(const QueueStatusCase& c, std::ostream* os) { *os << c.name; }

class QueueStatus : public ::testing::TestWithParam<QueueStatusCase> {};

TEST_P(QueueStatus, AttributesGiveTheStatus) {
  const QueueStatusCase& c = GetParam();
  EXPECT_EQ(queueStatus(c.accepting, c.state, c.reasons), c.expected);
}

// The order of the checks matters: a stopped queue is a WriteFailure even when its reason is
// media-empty-error, while the same reason at state 3 is OutOfPaper. Empty attributes count as
// ready, and a reason ending in -warning does not hold up printing.
INSTANTIATE_TEST_SUITE_P(
    Cases, QueueStatus,
    ::testing::Values(
        QueueStatusCase{"IdleAndAccepting", "true", "3", "none", PrinterStatus::Ok},
        QueueStatusCase{"Processing", "true", "4", "none", PrinterStatus::Ok},
        QueueStatusCase{"NothingReported", "", "", "", PrinterStatus::Ok},
        QueueStatusCase{"Rejecting", "false", "3", "none", PrinterStatus::WriteFailure},
        QueueStatusCase{"Stopped", "true", "5", "paused", PrinterStatus::WriteFailure},
        QueueStatusCase{"StoppedOutOfPaper", "true", "5", "media-empty-error",
                        PrinterStatus::WriteFailure},
        QueueStatusCase{"MediaEmpty", "true", "3", "media-empty-error", PrinterStatus::OutOfPaper},
        QueueStatusCase{"MediaNeededAmongOthers", "true", "4", "toner-low-warning,media-needed",
                        PrinterStatus::OutOfPaper},
        QueueStatusCase{"MediaLowIsOnlyAWarning", "true", "3", "media-empty-warning",
                        PrinterStatus::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace klovix
