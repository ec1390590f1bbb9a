/*
 * Both calls answer with the status set beforehand, and submit() copies title and bytes into jobs_
 * only on Ok.
 */
#include "present/headless/headless_printer_port.hpp"

namespace klovix {

PrinterStatus HeadlessPrinterPort::check() {
  ++checks_;
  return checkStatus_;
}

PrinterStatus HeadlessPrinterPort::submit(std::string_view title, std::string_view bytes) {
  if (submitStatus_ == PrinterStatus::Ok)
    jobs_.push_back(Job{std::string(title), std::string(bytes)});
  return submitStatus_;
}

}  // namespace klovix
