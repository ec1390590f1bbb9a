/*
 * Maps a printer setting to a port; an Invalid one gets a port that fails, so callers need no
 * separate case for it.
 */
#include "present/printer/printer_setting.hpp"

#include "present/printer/file_printer_port.hpp"

namespace klovix {

std::unique_ptr<PrinterPort> makePrinterPort(const PrinterSetting& setting,
                                             const CupsPortMaker& cupsPort) {
  switch (setting.kind) {
    case PrinterSetting::Kind::CupsDefault: return cupsPort({});
    case PrinterSetting::Kind::CupsQueue: return cupsPort(setting.value);
    case PrinterSetting::Kind::File: return std::make_unique<FilePrinterPort>(setting.value);
    case PrinterSetting::Kind::Invalid: break;
  }
  // Also covers a kind value outside the enumeration.
  return std::make_unique<AbsentPrinterPort>();
}

}  // namespace klovix
