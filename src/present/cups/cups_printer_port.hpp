#pragma once

#include <string>
#include <string_view>

#include "console/printer_port.hpp"

namespace klovix {

// A printer that is a CUPS queue, reached through libcups on the server that
// CUPS_SERVER or the client configuration names. Each printout becomes one
// plain-text job named after the list or report, in UTF-8, which is what
// CUPS's text filter reads; a queue given no name is the server's default
// destination.
class CupsPrinterPort : public PrinterPort {
 public:
  explicit CupsPrinterPort(std::string queue = {}) : queue_(std::move(queue)) {}

  // Asks the server whether the queue exists and takes jobs. Blocks on the
  // connection and the server's answer, each bounded by a timeout.
  PrinterStatus check() override;
  // Checks the queue again, then creates the job and uploads the bytes.
  // Blocks on the upload, bounded by a timeout.
  PrinterStatus submit(std::string_view title, std::string_view bytes) override;

 private:
  std::string queue_;
};

// What a queue's attributes, as the server reports them, mean for a
// printout: a queue that rejects jobs or is stopped cannot print (a job would
// only wait there), and one whose printer reports no paper is out of paper.
// The printer's bytes (the code page's) as the UTF-8 text a queue is sent.
std::string textForQueue(std::string_view bytes);

PrinterStatus queueStatus(std::string_view acceptingJobs, std::string_view state,
                          std::string_view stateReasons);

}  // namespace klovix
