// The entry point of klovix-cups.so.
#include "present/cups/cups_printer_port.hpp"

extern "C" klovix::PrinterPort* klovixMakeCupsPrinterPort(const char* queue) {
  return new klovix::CupsPrinterPort(queue);
}
