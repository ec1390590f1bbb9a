/*
 * Opens, writes, reads and closes files with plain POSIX calls, repeating opens, writes and reads
 * that a signal interrupts. Both ways of opening go through openRetrying and then regularOnly,
 * which hands on a descriptor only for a regular file and back in blocking mode. writeAll and
 * FileDescriptor::close return an errno value, so a caller can still repair or clean up; the other
 * failures throw through failWithErrno.
 */
#include "console/store/posix_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "console/failure.hpp"
#include "console/store/store_errors.hpp"

namespace klovix {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this check a move onto itself would close the descriptor and leave -1 in its place.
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
  // release() sets fd_ to -1 before the system call, so even after a failed close a second close()
  // returns 0 and cannot hit a number that another open has since been given.
  const int result = ::close(release());
  return result == 0 ? 0 : errno;
}

namespace {

int openRetrying(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Makes sure `file` is a regular file and takes O_NONBLOCK off it again.
FileDescriptor regularOnly(FileDescriptor file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) failWithErrno(errno);
  // The throw destroys `file`, which closes the descriptor.
  if (!S_ISREG(info.st_mode)) throw Failure{ErrorCode::PathFileAccessError};
  const int status = ::fcntl(file.get(), F_GETFL);
  if (status < 0 || ::fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) < 0) failWithErrno(errno);
  return file;
}

// Waits until `fd` takes bytes again; false when `limit` passed first.
bool waitWritable(int fd, std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  for (;;) {
    int timeoutMs = -1;
    if (limit) {
      // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and does not count as time run out.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      timeoutMs = static_cast<int>(left.count());
    }
    pollfd entry{fd, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready > 0) return true;  // an error or hang-up shows at the next write
    if (ready == 0) return false;
    if (errno != EINTR) return true;
  }
}

}  // namespace

FileDescriptor openRegularFile(const std::string& path, int flags) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO; it is cleared
  // again once the file is known to be regular.
  if ((flags & O_ACCMODE) != O_RDONLY) flags |= O_NOFOLLOW;
  const int fd = openRetrying(path, flags | O_NONBLOCK);
  if (fd < 0) failWithErrno(errno);
  return regularOnly(FileDescriptor(fd));
}

FileDescriptor createNewFile(const std::string& path) {
  const int fd = openRetrying(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    if (errno == EEXIST) return FileDescriptor();
    failWithErrno(errno);
  }
  return regularOnly(FileDescriptor(fd));
}

int writeAll(int fd, std::string_view bytes, std::optional<std::chrono::milliseconds> stallLimit) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // The limit starts anew at each stall: with 500 ms, a receiver that takes a few bytes
        // every 400 ms never times out.
        if (!waitWritable(fd, stallLimit)) return ETIMEDOUT;
        continue;
      }
      return errno;
    }
    // Bytes are still left here, so going on after a write of nothing could loop forever.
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
