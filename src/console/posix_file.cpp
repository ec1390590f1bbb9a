/*
 * Wraps the POSIX file calls so that a descriptor has one owner and interrupted opens, reads and
 * writes are retried. openRegularFile returns the owner; callers pass its raw number to writeAll
 * and readSome, which leave it open. writeAll returns the errno so that a caller can repair the
 * file before failing, while opening and reading throw directly.
 */
#include "console/posix_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/failure.hpp"
#include "console/store_errors.hpp"

namespace klovix {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() { close(); }

int FileDescriptor::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

int FileDescriptor::close() {
  if (fd_ < 0) return 0;
  // release() sets fd_ to -1 before the call, so a failed close is not tried again on a number
  // that may already belong to another file.
  const int result = ::close(release());
  return result == 0 ? 0 : errno;
}

FileDescriptor openRegularFile(const std::string& path, int flags) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared
  // again once the file is known to be regular.
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) failWithErrno(errno);
  // Owned from here on, so the throws below also close the descriptor.
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) failWithErrno(errno);
  if (!S_ISREG(info.st_mode)) throw Failure{ErrorCode::PathFileAccessError};
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) failWithErrno(errno);
  return file;
}

int writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Writing 0 bytes sets no errno and makes no progress; without this the loop could spin.
    if (n == 0) return ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::size_t readSome(int fd, char* into, std::size_t capacity) {
  for (;;) {
    const ssize_t n = ::read(fd, into, capacity);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) failWithErrno(errno);
  }
}

}  // namespace klovix
