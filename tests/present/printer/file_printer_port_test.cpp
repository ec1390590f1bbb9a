/*
 * Checks the port that writes printouts to a path, whether a plain file, a missing one, a
 * character device or a FIFO stands there. The port is called directly for its status, or used
 * beneath a Printer, which turns a failed status into a DeviceFault at begin or finish. The last
 * test runs the whole shell on a second thread, so that an open that blocks can be noticed and
 * released.
 */
#include "present/printer/file_printer_port.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>

#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/printer.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_speaker.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

class FilePrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "klovix-file.XXXXXX").string();
    // mkdtemp writes the directory's real name over the X's in pattern, so dir_ can be taken from
    // it only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string contents(const std::filesystem::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

TEST_F(FilePrinterPortTest, PrintoutsAreAppendedOneAfterAnother) {
  const auto path = dir_ / "printer.out";
  // The temporary stream closes at the end of this statement, so its bytes are in the file before
  // the port writes.
  std::ofstream(path, std::ios::binary) << "earlier\r\n";
  FilePrinterPort port(path.string());
  Printer printer(port);

  printer.begin("WEEK1");
  printer.print("FIRST");
  printer.finish();
  printer.begin("WEEK2");
  printer.print("SECOND");
  printer.finish();

  EXPECT_EQ(contents(path), "earlier\r\nFIRST\r\nSECOND\r\n");
}

TEST_F(FilePrinterPortTest, MissingFileIsCreated) {
  const auto path = dir_ / "printer.out";
  FilePrinterPort port(path.string());
  EXPECT_EQ(port.check(), PrinterStatus::Ok);
  EXPECT_EQ(port.submit("WEEK1", "LINE\r\n"), PrinterStatus::Ok);
  EXPECT_EQ(contents(path), "LINE\r\n");
}

TEST_F(FilePrinterPortTest, PathThatCannotBeOpenedIsADeviceFaultAtTheStart) {
  // The parent directory is missing too, so creating the file, which helps in the test above,
  // cannot help here.
  FilePrinterPort port((dir_ / "no-such-dir" / "printer.out").string());
  EXPECT_EQ(port.submit("WEEK1", "LINE\r\n"), PrinterStatus::WriteFailure);
  Printer printer(port);
  try {
    printer.begin("WEEK1");
    FAIL() << "begin() went on with a path that cannot be opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, ErrorCode::DeviceFault);
  }
}

// On Linux /dev/full opens normally but fails each write for lack of space, so begin() goes
// through and the fault appears only at finish().
TEST(FilePrinterPort, FailedWriteIsADeviceFault) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fail a write";
  FilePrinterPort port("/dev/full");
  Printer printer(port);
  printer.begin("WEEK1");
  printer.print("LINE");
  try {
    printer.finish();
    FAIL() << "finish() went on after a failed write";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, ErrorCode::DeviceFault);
  }
}

TEST(FilePrinterPort, CharacterDeviceTakesThePrintout) {
  FilePrinterPort port("/dev/null");
  EXPECT_EQ(port.check(), PrinterStatus::Ok);
  EXPECT_EQ(port.submit("WEEK1", std::string(100000, 'x')), PrinterStatus::Ok);
}

TEST_F(FilePrinterPortTest, FifoWithAReaderTakesThePrintout) {
  const auto path = dir_ / "PRN.OUT";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // With O_NONBLOCK the read end opens at once although there is no writer yet; a blocking open
  // would wait here for one. It has to be open before submit(), which needs a reader to be there.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  FilePrinterPort port(path.string());
  EXPECT_EQ(port.submit("WEEK1", "LINE\r\n"), PrinterStatus::Ok);
  // Zeroed and longer than the six bytes expected, so what is read ends in a null and can be
  // compared as a string.
  char got[16] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 6);
  EXPECT_EQ(std::string(got), "LINE\r\n");
  ::close(reader);
}

// A FIFO that nobody reads is a printer that is not on: Print File shows its
// screen at once instead of waiting in open() for good.
TEST_F(FilePrinterPortTest, FifoWithoutAReaderIsAPrinterThatIsNotOn) {
  const auto path = dir_ / "PRN.OUT";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  std::ofstream(dir_ / "KLOVIX10.MHZ", std::ios::binary) << "33\r\n";
  std::ofstream(dir_ / "WEEK1.FIL", std::ios::binary) << "\"CAT\"\r\n";
  HeadlessDisplay display;
  HeadlessSpeaker speaker;
  FilePrinterPort port(path.string());
  Console console({display, display, speaker, BeepVia::TerminalBell, port, dir_.string()});
  Shell shell(console, menuCommands(), 0.0);
  display.type(" 3week1\r");
  // The async policy starts the shell on its own thread at once. A deferred task would not run
  // until wait(), and wait_for() would never report it ready.
  auto printing = std::async(std::launch::async, [&] {
    try {
      shell.run();
    } catch (const ProgramEnd&) {
    }
  });
  if (printing.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
    // Let a hung open() go on, so the test ends with its failure.
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    printing.wait();
    if (reader >= 0) ::close(reader);
    FAIL() << "Print File waited on the FIFO";
  }
  // The task has finished by this point, so its thread no longer touches the console. The message
  // is 41 characters long and starts at offset 20 of the row.
  EXPECT_EQ(console.textScreen().rowText(12).substr(20, 41),
            "Bad  File  Name    OR    Printer  Not  On");
}

}  // namespace
}  // namespace klovix
