#include "present/printer/file_printer_port.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace klovix {
namespace {

int openForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

PrinterStatus FilePrinterPort::check() {
  const int fd = openForAppend(path_);
  if (fd < 0) return PrinterStatus::WriteFailure;
  ::close(fd);
  return PrinterStatus::Ok;
}

PrinterStatus FilePrinterPort::submit(std::string_view, std::string_view bytes) {
  const int fd = openForAppend(path_);
  if (fd < 0) return PrinterStatus::WriteFailure;
  const bool written = writeAll(fd, bytes);
  // A full disk may show itself only when the file is closed.
  const bool closed = ::close(fd) == 0;
  return written && closed ? PrinterStatus::Ok : PrinterStatus::WriteFailure;
}

}  // namespace klovix
