/*
 * Turns text, numbers and column steps into printer bytes while counting columns. The bytes gather
 * in bytes_ until handOver() submits them as one job; finish() throws when it is refused,
 * abandon() drops the status. An accepted job leaves the column count alone, so a line left open
 * goes on in the next printout.
 */
#include "console/printer.hpp"

#include "console/failure.hpp"
#include "console/number_form.hpp"

namespace klovix {
namespace {

ErrorCode failureCode(PrinterStatus status) {
  switch (status) {
    case PrinterStatus::NotReady: return ErrorCode::DeviceTimeout;
    case PrinterStatus::OutOfPaper: return ErrorCode::OutOfPaper;
    case PrinterStatus::Ok:
    case PrinterStatus::WriteFailure: break;
  }
  return ErrorCode::DeviceFault;
}

}  // namespace

void Printer::begin(std::string_view title) {
  // Has to come before the new title is set: handOver() submits the old bytes under title_ and
  // then resets it.
  abandon();
  title_ = title;
  const PrinterStatus status = port_.check();
  if (status != PrinterStatus::Ok) throw Failure{failureCode(status)};
}

void Printer::print(std::string_view text, Separator sep) {
  if (itemNeedsNewLine(text.size(), column_, kWidthCols)) endLine();
  for (char ch : text) put(ch);
  switch (sep) {
    case Separator::None: break;
    case Separator::Zone: {
      // At column 50 this gives 6 blanks, up to column 56. At column 60 the 20 columns left are
      // fewer than 10 blanks plus a zone of 14, so the line ends.
      const int blanks = zoneBlanks(column_, kWidthCols);
      if (blanks < 0) {
        endLine();
      } else {
        for (int i = 0; i < blanks; ++i) put(' ');
      }
      break;
    }
    case Separator::End: endLine(); break;
  }
}

void Printer::printNumber(float value, Separator sep) { print(screenForm(value), sep); }

void Printer::columnStep(int n) {
  const ColumnStepMove move = columnStepMove(n, column_, kWidthCols);
  if (move.endLineFirst) endLine();
  for (int i = 0; i < move.blanks; ++i) put(' ');
}

void Printer::endLine() {
  send("\r\n");
  column_ = 0;
}

void Printer::finish() {
  const PrinterStatus status = handOver();
  if (status != PrinterStatus::Ok) throw Failure{failureCode(status)};
}

void Printer::abandon() { handOver(); }

void Printer::put(char ch) {
  send(std::string_view(&ch, 1));
  // Control bytes take no column on paper.
  if (static_cast<unsigned char>(ch) < 0x20) return;
  if (++column_ == kWidthCols) endLine();
}

void Printer::send(std::string_view bytes) {
  // Callers change column_ only after send(), so this is still the count before the job's first
  // byte.
  if (bytes_.empty()) startColumn_ = column_;
  bytes_.append(bytes);
}

PrinterStatus Printer::handOver() {
  PrinterStatus status = PrinterStatus::Ok;
  if (!bytes_.empty()) {
    const std::string bytes = std::move(bytes_);
    bytes_.clear();
    status = port_.submit(title_, bytes);
    if (status != PrinterStatus::Ok) column_ = startColumn_;
  }
  title_ = kUntitled;
  return status;
}

}  // namespace klovix
