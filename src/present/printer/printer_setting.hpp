#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/printer_port.hpp"

namespace klovix {

// Where the printer's output goes, as the setting KLOVIX_PRINTER says:
//   unset or empty  the default destination of the CUPS server
//   cups:NAME       the CUPS queue NAME (cups: alone is the default too)
//   file:PATH       appended to the file or device PATH
// Anything else is a misconfiguration.
struct PrinterSetting {
  enum class Kind { CupsDefault, CupsQueue, File, Invalid };
  Kind kind = Kind::CupsDefault;
  // The queue name, the path, or for Invalid the setting as given.
  std::string value;
};

// `value` is the setting's text, or null when it is not set.
PrinterSetting parsePrinterSetting(const char* value);

// One line for the user when the setting cannot be used, e.g. on stderr at
// start-up; nothing for a usable one.
std::optional<std::string> printerSettingProblem(const PrinterSetting& setting);

// Makes the port of a CUPS queue; an empty name is the default destination.
using CupsPortMaker = std::function<std::unique_ptr<PrinterPort>(const std::string& queue)>;

// The port for a setting, a CUPS queue's from `cupsPort`. A misconfigured
// printer behaves as one that is not on: every printout fails with a write
// failure.
std::unique_ptr<PrinterPort> makePrinterPort(const PrinterSetting& setting,
                                             const CupsPortMaker& cupsPort);

// The printer of a misconfiguration: never ready.
class AbsentPrinterPort : public PrinterPort {
 public:
  PrinterStatus check() override { return PrinterStatus::WriteFailure; }
  PrinterStatus submit(std::string_view, std::string_view) override {
    return PrinterStatus::WriteFailure;
  }
};

}  // namespace klovix
