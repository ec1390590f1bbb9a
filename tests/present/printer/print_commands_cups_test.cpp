/*
 * Types keys into the whole shell and checks, byte for byte, the printouts that reach a private
 * CUPS queue. SetUp starts the server and fills a data directory with a word list and a report
 * among its files; run then builds a console and shell over that directory, plays the keys and
 * returns one row of the final screen. The queue writes its output in its own time, so the tests
 * wait on the server for it after run returns.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "present/cups/cups_printer_port.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_speaker.hpp"
#include "present/printer/private_cups_server.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

using testing::PrivateCupsServer;

// PrintFile and PrintReport run as a user would run them, printing on a real
// CUPS queue of the test's own.
class PrintCommandsOnCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivateCupsServer::unavailable())
      GTEST_SKIP() << "no private CUPS server: " << *why;
    server_.emplace();
    testing::useCupsServer(server_->socketPath());
    // The process id keeps test processes that run at the same time out of each other's files.
    dir_ = std::filesystem::temp_directory_path() / ("klovix-cups-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    write("KLOVIX10.MHZ", "33\r\n");
    write("WEEK1.FIL", "\"CAT\"\r\n\"ICE CREAM\"\r\n");
    write("KIM.RPT", "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");
  }
  // GoogleTest calls this even when SetUp skipped; dir_ is then still empty and nothing is
  // removed.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  // Runs the program with `keys`; returns the final screen's row 12.
  std::string run(const std::string& keys) {
    // The console, shell and port are built anew for each call, so a second run in one test starts
    // the program afresh; only the server and the directory carry over.
    HeadlessDisplay display;
    HeadlessSpeaker speaker;
    CupsPrinterPort port(PrivateCupsServer::kQueue);
    Console console({display, display, speaker, BeepVia::TerminalBell, port, dir_.string()});
    Shell shell(console, menuCommands(), 0.0);
    display.type(keys);
    try {
      shell.run();
    } catch (const ProgramEnd&) {
    }
    return console.textScreen().rowText(12);
  }

  std::optional<PrivateCupsServer> server_;
  std::filesystem::path dir_;
};

TEST_F(PrintCommandsOnCups, PrintFileSendsTheListAsOneJob) {
  // The name is typed in small letters, yet the heading and the job title have it in capitals.
  run(" 3week1\r0");
  // Entries are padded to zones of 14 columns: "  1 ) CAT" has 9 characters and gets 5 spaces,
  // while "  2 ) ICE CREAM" has 15, runs into a second zone and gets 13 to reach 28.
  const std::string expected = "\r\n" + std::string(29, ' ') + "FILE -- WEEK1\r\n\r\n" +
                               std::string(79, '-') + "\r\n  1 ) CAT" + std::string(5, ' ') +
                               "  2 ) ICE CREAM" + std::string(13, ' ') + "\r\n\r\n";
  EXPECT_EQ(server_->awaitPrintout(expected), expected) << server_->errorLog();
  EXPECT_EQ(server_->jobTitles(), std::vector<std::string>{"WEEK1"});
}

// The queue's text filter reads UTF-8: the accented words print as the
// screen shows them.
TEST_F(PrintCommandsOnCups, AccentedWordsPrintAsShown) {
  write("WEEK2.FIL",
        "\"CAF\x90\"\r\n\"NA\x8BVE\"\r\n\"PI\xA5"
        "ATA\"\r\n");
  run(" 3week2\r0");
  // The padding counts characters, not UTF-8 bytes: the entries have 10, 11 and 12 characters and
  // get 4, 3 and 2 spaces, 14 columns each, although every accented letter takes two bytes here.
  const std::string expected = "\r\n" + std::string(29, ' ') + "FILE -- WEEK2\r\n\r\n" +
                               std::string(79, '-') + "\r\n  1 ) CAF\u00C9" + std::string(4, ' ') +
                               "  2 ) NA\u00EFVE" + std::string(3, ' ') +
                               "  3 ) PI\u00D1"
                               "ATA" +
                               std::string(2, ' ') + "\r\n\r\n";
  EXPECT_EQ(server_->awaitPrintout(expected), expected) << server_->errorLog();
}

TEST_F(PrintCommandsOnCups, PrintReportSendsTheTable) {
  run(" 8kim\r0");
  // The 80 hyphens fill the printer's line, which then ends by itself before
  // the ruler's own line end.
  const std::string expected =
      "\r\n\r\n" + std::string(32, ' ') + "REPORT -- KIM\r\n\r\n" +
      "         DATE    GRADE   SCORE   WORDS   CORRECT   TRIES   WRONG    FILE\r\n" +
      std::string(80, '-') +
      "\r\n\r\n  1 ) 03-14-1994   A      95 %    10       21        22      1   WEEK1.FIL\r\n\r\n";
  EXPECT_EQ(server_->awaitPrintout(expected), expected) << server_->errorLog();
  EXPECT_EQ(server_->jobTitles(), std::vector<std::string>{"KIM"});
}

// Both runs use the same server, with nothing undone between them, and the check at the end covers
// the two together: neither may have created a job.
TEST_F(PrintCommandsOnCups, RejectingOrStoppedQueueShowsThePrinterScreen) {
  server_->rejectJobs();
  EXPECT_EQ(run(" 3week1\r").substr(20, 41), "Bad  File  Name    OR    Printer  Not  On");
  server_->stopQueue();
  EXPECT_EQ(run(" 8kim\r").substr(20, 41), "Bad  File  Name    OR    Printer  Not  On");
  EXPECT_TRUE(server_->jobTitles().empty());
}

}  // namespace
}  // namespace klovix
