#include "present/printer/file_printer_port.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "console/store/posix_file.hpp"

namespace klovix {
namespace {

// How long a printer may take no bytes at all before it counts as not on.
constexpr std::chrono::seconds kStallLimit{5};

// O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of
// waiting for one, and a device that takes no bytes cannot hold a write for
// good; writeAll waits for it a bounded time.
FileDescriptor openForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  return FileDescriptor(fd);
}

}  // namespace

PrinterStatus FilePrinterPort::check() {
  FileDescriptor file = openForAppend(path_);
  if (file.get() < 0) return PrinterStatus::WriteFailure;
  return file.close() == 0 ? PrinterStatus::Ok : PrinterStatus::WriteFailure;
}

PrinterStatus FilePrinterPort::submit(std::string_view, std::string_view bytes) {
  FileDescriptor file = openForAppend(path_);
  if (file.get() < 0) return PrinterStatus::WriteFailure;
  const bool written = writeAll(file.get(), bytes, kStallLimit) == 0;
  // A full disk may show itself only when the file is closed.
  const bool closed = file.close() == 0;
  return written && closed ? PrinterStatus::Ok : PrinterStatus::WriteFailure;
}

}  // namespace klovix
