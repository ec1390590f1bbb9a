#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/printer_port.hpp"

namespace klovix {

// A printer without a device, for scenario tests: every job handed over is
// recorded, and the status the printer reports can be set beforehand.
class HeadlessPrinterPort : public PrinterPort {
 public:
  struct Job {
    std::string title;
    std::string bytes;
  };

  // What check() reports from now on; Ok at the start.
  void setCheckStatus(PrinterStatus status) { checkStatus_ = status; }
  // What submit() reports from now on; a job that is refused is not recorded.
  void setSubmitStatus(PrinterStatus status) { submitStatus_ = status; }

  const std::vector<Job>& jobs() const { return jobs_; }
  int checks() const { return checks_; }

  PrinterStatus check() override;
  PrinterStatus submit(std::string_view title, std::string_view bytes) override;

 private:
  PrinterStatus checkStatus_ = PrinterStatus::Ok;
  PrinterStatus submitStatus_ = PrinterStatus::Ok;
  std::vector<Job> jobs_;
  int checks_ = 0;
};

}  // namespace klovix
