/*
 * Runs the teacher's class command with --print against a private cupsd and checks what the queue
 * receives. SetUp skips when no server can run; otherwise it starts one, points libcups at it and
 * writes a single report. printClass then hands the command a context whose printer factory names
 * that server's queue, and the tests compare the exit status, the job titles and the captured
 * streams.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "console/temp_directory.hpp"
#include "present/cups/cups_printer_port.hpp"
#include "present/printer/private_cups_server.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

using testing::PrivateCupsServer;

// klovix class --print on a real CUPS queue of the test's own.
class ClassPrintOnCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto why = PrivateCupsServer::unavailable())
      GTEST_SKIP() << "no private CUPS server: " << *why;
    server_.emplace();
    testing::useCupsServer(server_->socketPath());
    dir_.write("KIM.RPT", "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");
  }

  int printClass() {
    err_.str("");
    TeacherContext context{
        .directory = dir_.str(),
        .out = out_,
        .err = err_,
        .style = {},
        .makePrinter = [] { return std::make_unique<CupsPrinterPort>(PrivateCupsServer::kQueue); },
        .printerProblem = {},
        .openOnDesktop = [](const std::string&) { return std::optional<std::string>(); },
    };
    const std::string_view args[] = {"class", "--print"};
    return runTeacherCommand(args, context);
  }

  testing::TempDirectory dir_;
  // Empty until SetUp has found that the server can run, since constructing the object starts
  // cupsd.
  std::optional<PrivateCupsServer> server_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(ClassPrintOnCups, TheTableIsOneJob) {
  ASSERT_EQ(printClass(), 0) << err_.str();
  // KIM has one report, with a score of 95, so the last, best and average columns all show 95.
  const std::string expected =
      "\r\n\r\n" + std::string(32, ' ') + "CLASS OVERVIEW\r\n\r\n" +
      "STUDENT   TESTS  LAST                                BEST  AVERAGE  TREND\r\n" +
      "KIM           1  03-14-1994  WEEK1.FIL      95  A      95       95  #\r\n\r\n";
  EXPECT_EQ(server_->awaitPrintout(expected), expected) << server_->errorLog();
  EXPECT_EQ(server_->jobTitles(), std::vector<std::string>{"CLASS"});
  EXPECT_EQ(out_.str(), "");
}

TEST_F(ClassPrintOnCups, AQueueThatRejectsJobsIsOneLineAndStatusOne) {
  server_->rejectJobs();
  EXPECT_EQ(printClass(), 1);
  EXPECT_EQ(err_.str(), "klovix class: the printer is not on, or does not take the job\n");
  EXPECT_TRUE(server_->jobTitles().empty());
}

}  // namespace
}  // namespace klovix
