#pragma once

#include <string>
#include <string_view>

namespace klovix {

// Owns one open file descriptor; closing it is left to close() when its
// result matters, otherwise the destructor closes it quietly.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();

  int get() const { return fd_; }
  int release();
  // Closes and returns 0, or the errno of a failed close.
  int close();

 private:
  int fd_;
};

// Opens `path` with `flags` (O_CREAT files get mode 0666 less the umask) and
// makes sure it is a regular file: a directory, a FIFO or a device behind a
// name fails with PathFileAccessError, so no read can block or run forever.
// Other failures throw the code for their errno.
FileDescriptor openRegularFile(const std::string& path, int flags);

// Writes all of `bytes`, retrying short writes and interrupted calls.
// Returns 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes);

// Reads up to `capacity` bytes, retrying interrupted calls; throws on failure.
std::size_t readSome(int fd, char* into, std::size_t capacity);

}  // namespace klovix
