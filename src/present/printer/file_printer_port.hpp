#pragma once

#include <string>
#include <utility>

#include "console/printer_port.hpp"

namespace klovix {

// A printer that is a file or a device node: every printout's bytes are
// appended to the path, so a file collects the printouts one after another.
class FilePrinterPort : public PrinterPort {
 public:
  explicit FilePrinterPort(std::string path) : path_(std::move(path)) {}

  // Opens the path for appending (creating an empty file if there is none)
  // and closes it again. Never waits: a FIFO without a reader is a printer
  // that is not on.
  PrinterStatus check() override;
  // Appends the bytes; the title is not part of the file. A device that takes
  // no bytes for 5 seconds is a write failure.
  PrinterStatus submit(std::string_view title, std::string_view bytes) override;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace klovix
