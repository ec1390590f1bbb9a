#pragma once

#include <chrono>
#include <optional>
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
// An open for writing never follows a symbolic link: a link fails with
// PathNotFound, so no write can reach a file outside the directory.
// Other failures throw the code for their errno.
FileDescriptor openRegularFile(const std::string& path, int flags);

// Creates a new, empty regular file for writing, with O_EXCL, so an entry of
// that name of any kind (a dangling symbolic link included) is never opened.
// Returns an empty descriptor (get() < 0) when the name is taken; throws the
// code for any other errno.
FileDescriptor createNewFile(const std::string& path);

// Writes all of `bytes`, retrying short writes and interrupted calls. On a
// descriptor opened with O_NONBLOCK, a write that would block waits until the
// descriptor takes bytes again, but never longer than `stallLimit` at a time
// (no limit: as long as it takes); then it gives up with ETIMEDOUT.
// Returns 0, or the errno of the write that failed; a write that takes
// nothing at all is ENOSPC.
int writeAll(int fd, std::string_view bytes,
             std::optional<std::chrono::milliseconds> stallLimit = std::nullopt);

// Reads up to `capacity` bytes, retrying interrupted calls; throws on failure.
std::size_t readSome(int fd, char* into, std::size_t capacity);

}  // namespace klovix
