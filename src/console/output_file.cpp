#include "console/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "console/store_errors.hpp"

namespace klovix {
namespace {

constexpr off_t kEndMarkWindowBytes = 128;
constexpr char kEndMark = 0x1A;

off_t fileSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) failWithErrno(errno);
  return info.st_size;
}

void truncateTo(int fd, off_t length) {
  while (::ftruncate(fd, length) != 0) {
    if (errno != EINTR) failWithErrno(errno);
  }
}

}  // namespace

OutputFile::OutputFile(const std::string& path, WriteMode mode)
    // Append mode reads the file's tail, and O_APPEND puts every write at the
    // end even if the file is touched by something else meanwhile.
    : fd_(openRegularFile(
          path, mode == WriteMode::Append ? O_RDWR | O_CREAT | O_APPEND : O_WRONLY | O_CREAT)),
      mode_(mode) {
  // Emptying only after openRegularFile has seen a regular file.
  if (mode_ != WriteMode::Append) truncateTo(fd_.get(), 0);
}

void OutputFile::writeRecord(std::string_view record) {
  if (mode_ == WriteMode::Append) {
    appendWhole(record);
    return;
  }
  pending_ += record;
  if (pending_.size() >= kFlushBytes) flushPending();
}

void OutputFile::flushPending() {
  const std::string bytes = std::move(pending_);
  pending_.clear();
  if (const int err = writeAll(fd_.get(), bytes)) failWithErrno(err);
}

void OutputFile::appendWhole(std::string_view record) {
  const int fd = fd_.get();
  const off_t oldSize = fileSize(fd);
  // The first 0x1A in the last 128 bytes is where the data ends. The mark and
  // whatever follows it are no data: they are cut off so the record takes the
  // mark's place, and put back if the record cannot be written.
  std::string tail(static_cast<std::size_t>(std::min(oldSize, kEndMarkWindowBytes)), '\0');
  const ssize_t n =
      ::pread(fd, tail.data(), tail.size(), oldSize - static_cast<off_t>(tail.size()));
  if (n < 0) failWithErrno(errno);
  tail.resize(static_cast<std::size_t>(n));
  off_t start = oldSize;
  std::string cutTail;
  if (const auto mark = tail.find(kEndMark); mark != std::string::npos) {
    cutTail = tail.substr(mark);
    start = oldSize - static_cast<off_t>(cutTail.size());
    truncateTo(fd, start);
  }
  if (const int err = writeAll(fd, record)) {
    // Best effort: the failure to report is the write's, not the repair's.
    if (::ftruncate(fd, start) == 0 && !cutTail.empty()) (void)writeAll(fd, cutTail);
    failWithErrno(err);
  }
}

void OutputFile::close() {
  int err = 0;
  try {
    if (!pending_.empty()) flushPending();
  } catch (...) {
    fd_.close();
    throw;
  }
  // EINVAL: the file system has nothing to synchronise, which is no failure.
  if (mode_ != WriteMode::Output && ::fsync(fd_.get()) != 0 && errno != EINVAL) err = errno;
  const int closeErr = fd_.close();
  if (err == 0) err = closeErr;
  if (err != 0) failWithErrno(err);
}

}  // namespace klovix
