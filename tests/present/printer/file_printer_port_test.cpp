#include "present/printer/file_printer_port.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/failure.hpp"
#include "console/printer.hpp"

namespace klovix {
namespace {

class FilePrinterPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "klovix-file.XXXXXX").string();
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

}  // namespace
}  // namespace klovix
