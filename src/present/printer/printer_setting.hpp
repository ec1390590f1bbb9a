#pragma once

#include <functional>
#include <memory>
#include <string>

#include "console/printer_port.hpp"

namespace klovix {

// Where the printer's output goes: the default destination of the CUPS
// server, a CUPS queue, a file or device, or nowhere for a setting that
// cannot be used.
struct PrinterSetting {
  enum class Kind { CupsDefault, CupsQueue, File, Invalid };
  Kind kind = Kind::CupsDefault;
  // The queue name, the path, or for Invalid the setting as given.
  std::string value;
};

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
