#pragma once

#include <string>
#include <string_view>

#include "console/print_rules.hpp"
#include "console/printer_port.hpp"

namespace klovix {

// The line printer: the screen's printing rules applied to the printer's own
// column count, with no colours, CR LF at each line end, and a line that ends
// by itself as soon as its 80th column is filled. The bytes of one printout
// are collected and handed to the port as one job when the printout ends.
class Printer {
 public:
  static constexpr int kWidthCols = 80;
  // The job name of bytes printed without begin().
  static constexpr std::string_view kUntitled = "KLOVIX";

  explicit Printer(PrinterPort& port) : port_(port) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Starts a printout named after the list or report it prints. A missing or
  // refusing printer fails here, with 24, 25 or 27, before anything is
  // printed. A printout that was left part-way is handed over first.
  void begin(std::string_view title);

  void print(std::string_view text, Separator sep = Separator::End);
  void printNumber(float value, Separator sep = Separator::None);
  void columnStep(int n);
  void endLine();

  // Hands the collected printout to the port as one job; fails with 24, 25
  // or 27 when the port cannot take it. A printout with no bytes sends none.
  void finish();

  // For a printout that a failure elsewhere left part-way: what was printed
  // so far is handed over, as a line printer would already have put it on
  // paper. A refusal of the port is ignored, since another failure is already
  // on its way.
  void abandon();

  // The columns used on the current printed line, 0 at its start.
  int columnCount() const { return column_; }
  // The bytes collected for the printout not yet handed over.
  std::string_view pending() const { return bytes_; }

 private:
  void put(char ch);
  void send(std::string_view bytes);
  // Hands the collected bytes over; a refused job leaves the column count
  // where it stood before the printout, since none of it reached the paper.
  PrinterStatus handOver();

  PrinterPort& port_;
  std::string title_{kUntitled};
  std::string bytes_;
  int column_ = 0;
  int startColumn_ = 0;  // the column count when bytes_ got its first byte
};

}  // namespace klovix
