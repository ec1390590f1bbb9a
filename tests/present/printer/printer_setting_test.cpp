#include "present/printer/printer_setting.hpp"

#include <gtest/gtest.h>

#include <string>

#include "present/cups/cups_printer_port.hpp"
#include "present/printer/file_printer_port.hpp"

namespace klovix {
namespace {

using Kind = PrinterSetting::Kind;

struct SettingCase {
  const char* name;
  const char* value;  // null: KLOVIX_PRINTER is not set
  Kind kind;
  const char* parsed;
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class PrinterSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(PrinterSettings, ValueGivesTheDestination) {
  const SettingCase& c = GetParam();
  const PrinterSetting setting = parsePrinterSetting(c.value);
  EXPECT_EQ(setting.kind, c.kind);
  EXPECT_EQ(setting.value, c.parsed);
  EXPECT_EQ(printerSettingProblem(setting).has_value(), c.kind == Kind::Invalid);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterSettings,
    ::testing::Values(
        SettingCase{"Unset", nullptr, Kind::CupsDefault, ""},
        SettingCase{"Empty", "", Kind::CupsDefault, ""},
        SettingCase{"CupsWithoutName", "cups:", Kind::CupsDefault, ""},
        SettingCase{"CupsQueue", "cups:office-laser", Kind::CupsQueue, "office-laser"},
        SettingCase{"File", "file:/var/tmp/printer.out", Kind::File, "/var/tmp/printer.out"},
        SettingCase{"FileWithoutPath", "file:", Kind::Invalid, "file:"},
        SettingCase{"PlainQueueName", "office-laser", Kind::Invalid, "office-laser"},
        SettingCase{"UpperCasePrefix", "CUPS:office", Kind::Invalid, "CUPS:office"}),
    [](const auto& info) { return std::string(info.param.name); });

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
  ASSERT_NE(dynamic_cast<FilePrinterPort*>(file.get()), nullptr);
  EXPECT_EQ(dynamic_cast<FilePrinterPort&>(*file).path(), "/tmp/p");
}

TEST(PrinterSetting, MisconfiguredPrinterIsNeverOn) {
  const auto port = makePrinterPort(parsePrinterSetting("lpt1"), cupsPort);
  EXPECT_EQ(port->check(), PrinterStatus::WriteFailure);
  EXPECT_EQ(port->submit("WEEK1", "LINE\r\n"), PrinterStatus::WriteFailure);
  EXPECT_NE(printerSettingProblem(parsePrinterSetting("lpt1"))->find("lpt1"), std::string::npos);
}

}  // namespace
}  // namespace klovix
