#pragma once

#include "console/printer_port.hpp"

namespace klovix {

// The printer of a web page: each printout, when it ends, opens the
// browser's print dialog on a page of its text in a monospaced font, 80
// columns wide, and is offered for download as a .txt of its exact bytes.
class WebPrinterPort : public PrinterPort {
 public:
  // A page can always print; the dialog is where the user picks a printer.
  PrinterStatus check() override { return PrinterStatus::Ok; }
  PrinterStatus submit(std::string_view title, std::string_view bytes) override;
};

}  // namespace klovix
