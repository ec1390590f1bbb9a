/*
 * Checks which port makePrinterPort builds for each kind of setting. The caller passes in the
 * function that makes CUPS ports, a file setting hands its path to the port, and an invalid
 * setting still yields a port, which answers both check and submit with WriteFailure.
 */
#include "present/printer/printer_setting.hpp"

#include <gtest/gtest.h>

#include <string>

#include "present/cups/cups_printer_port.hpp"
#include "present/printer/file_printer_port.hpp"

namespace klovix {
namespace {

using Kind = PrinterSetting::Kind;

std::unique_ptr<PrinterPort> cupsPort(const std::string& queue) {
  return std::make_unique<CupsPrinterPort>(queue);
}

TEST(PrinterSetting, EachKindGetsItsPort) {
  EXPECT_NE(
      dynamic_cast<CupsPrinterPort*>(makePrinterPort({Kind::CupsDefault, ""}, cupsPort).get()),
      nullptr);
  EXPECT_NE(dynamic_cast<CupsPrinterPort*>(makePrinterPort({Kind::CupsQueue, "q"}, cupsPort).get()),
            nullptr);
  const auto file = makePrinterPort({Kind::File, "/tmp/p"}, cupsPort);
  // Stops the test on a wrong type, for which the reference cast below would throw.
  ASSERT_NE(dynamic_cast<FilePrinterPort*>(file.get()), nullptr);
  EXPECT_EQ(dynamic_cast<FilePrinterPort&>(*file).path(), "/tmp/p");
}

TEST(PrinterSetting, MisconfiguredPrinterIsNeverOn) {
  const auto port = makePrinterPort({Kind::Invalid, "lpt1"}, cupsPort);
  EXPECT_EQ(port->check(), PrinterStatus::WriteFailure);
  EXPECT_EQ(port->submit("WEEK1", "LINE\r\n"), PrinterStatus::WriteFailure);
}

}  // namespace
}  // namespace klovix
