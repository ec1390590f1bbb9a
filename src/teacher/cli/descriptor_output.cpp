/*
 * A stream buffer that collects output in one block and writes it to a file descriptor. The first
 * write error is kept in error_ and stops all later writing; outputError flushes a stream and
 * reports that error. Call it before the buffer is destroyed, since the destructor drains without
 * telling anyone the result.
 */
#include "teacher/cli/descriptor_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace klovix {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

}  // namespace

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd), block_(kBlockBytes) {
  setp(block_.data(), block_.data() + block_.size());
}

DescriptorOutput::~DescriptorOutput() { drain(); }

bool DescriptorOutput::writeOut(const char* bytes, std::size_t size) {
  while (size > 0 && error_ == 0) {
    // write may take only part of the bytes, so the loop advances by what went out; an interrupted
    // call is simply repeated.
    const ssize_t written = ::write(fd_, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      error_ = errno;
    } else if (written == 0) {
      error_ = EIO;
    } else {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    }
  }
  return error_ == 0;
}

bool DescriptorOutput::drain() {
  const bool ok = writeOut(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // The block is emptied even after a failure, so unwritten bytes are dropped.
  setp(block_.data(), block_.data() + block_.size());
  return ok;
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize DescriptorOutput::xsputn(const char* s, std::streamsize n) {
  if (error_ != 0) return 0;
  const auto size = static_cast<std::size_t>(n);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), s, size);
    pbump(static_cast<int>(n));
    return n;
  }
  if (!drain()) return 0;
  // Data of a full block or more skips the copy; the drain before it keeps the order.
  if (size >= block_.size()) return writeOut(s, size) ? n : 0;
  std::memcpy(pptr(), s, size);
  pbump(static_cast<int>(n));
  return n;
}

int DescriptorOutput::sync() { return drain() ? 0 : -1; }

int outputError(std::ostream& out) {
  out.flush();
  if (const auto* descriptor = dynamic_cast<const DescriptorOutput*>(out.rdbuf())) {
    if (descriptor->error() != 0) return descriptor->error();
  }
  // Other stream buffers give no error number, so a failed stream is reported as EIO.
  return out ? 0 : EIO;
}

}  // namespace klovix
