#include "present/printer/printer_setting.hpp"

#include <string_view>

#include "present/printer/file_printer_port.hpp"

namespace klovix {

PrinterSetting parsePrinterSetting(const char* value) {
  using Kind = PrinterSetting::Kind;
  const std::string_view text = value ? value : "";
  constexpr std::string_view kCups = "cups:";
  constexpr std::string_view kFile = "file:";
  if (text.empty()) return {Kind::CupsDefault, {}};
  if (text.starts_with(kCups)) {
    const std::string_view queue = text.substr(kCups.size());
    return queue.empty() ? PrinterSetting{Kind::CupsDefault, {}}
                         : PrinterSetting{Kind::CupsQueue, std::string(queue)};
  }
  if (text.starts_with(kFile) && text.size() > kFile.size()) {
    return {Kind::File, std::string(text.substr(kFile.size()))};
  }
  return {Kind::Invalid, std::string(text)};
}

std::optional<std::string> printerSettingProblem(const PrinterSetting& setting) {
  if (setting.kind != PrinterSetting::Kind::Invalid) return std::nullopt;
  return "KLOVIX_PRINTER=\"" + setting.value +
         "\" is neither cups:NAME nor file:PATH; printing will fail as with a printer that is "
         "not on";
}

std::unique_ptr<PrinterPort> makePrinterPort(const PrinterSetting& setting,
                                             const CupsPortMaker& cupsPort) {
  switch (setting.kind) {
    case PrinterSetting::Kind::CupsDefault: return cupsPort({});
    case PrinterSetting::Kind::CupsQueue: return cupsPort(setting.value);
    case PrinterSetting::Kind::File: return std::make_unique<FilePrinterPort>(setting.value);
    case PrinterSetting::Kind::Invalid: break;
  }
  return std::make_unique<AbsentPrinterPort>();
}

}  // namespace klovix
