#include "console/store/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "console/failure.hpp"
#include "console/store/store_errors.hpp"

namespace klovix {
namespace {

constexpr off_t kEndMarkWindowBytes = 128;
constexpr char kEndMark = 0x1A;
// How long an append waits for another program to finish its own.
constexpr std::chrono::seconds kLockPatience{3};
constexpr std::chrono::milliseconds kLockRetry{1};
// The block size of gathered records: large enough that a list of a million
// words is a few dozen writes.
constexpr std::size_t kBlockBytes = std::size_t{256} * 1024;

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

// An open-file-description lock over the whole file: it belongs to this
// descriptor alone, and network file systems pass it on to the server.
bool setWholeFileLock(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    failWithErrno(errno);
  }
}

// Holds the lock from construction to destruction; waits for it a few
// seconds at most, then fails rather than write unguarded.
class WholeFileLock {
 public:
  explicit WholeFileLock(int fd) : fd_(fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    while (!setWholeFileLock(fd_, F_WRLCK)) {
      if (std::chrono::steady_clock::now() >= deadline) {
        throw Failure{ErrorCode::PermissionDenied};
      }
      std::this_thread::sleep_for(kLockRetry);
    }
  }
  ~WholeFileLock() {
    try {
      setWholeFileLock(fd_, F_UNLCK);
    } catch (const Failure&) {
      // Closing the descriptor releases it in any case.
    }
  }
  WholeFileLock(const WholeFileLock&) = delete;
  WholeFileLock& operator=(const WholeFileLock&) = delete;

 private:
  int fd_;
};

}  // namespace

OutputFile::OutputFile(const std::string& path, WriteMode mode)
    // O_APPEND puts every write at the end even if the file is touched by
    // something else meanwhile; append mode also reads the file's tail.
    : fd_(openRegularFile(path, mode == WriteMode::Output ? O_WRONLY | O_CREAT | O_APPEND
                                                          : O_RDWR | O_CREAT | O_APPEND)),
      mode_(mode) {
  // Emptying only after openRegularFile has seen a regular file.
  if (mode_ == WriteMode::Output) truncateTo(fd_.get(), 0);
}

OutputFile::OutputFile(FileDescriptor created, Buffering buffering)
    : fd_(std::move(created)), mode_(WriteMode::Output), buffering_(buffering) {
  if (buffering_ == Buffering::Blocks) gathered_.reserve(kBlockBytes);
  const int status = ::fcntl(fd_.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd_.get(), F_SETFL, status | O_APPEND) < 0) failWithErrno(errno);
}

void OutputFile::writeRecord(std::string_view record) {
  if (buffering_ == Buffering::Blocks) {
    gathered_ += record;
    if (gathered_.size() >= kBlockBytes) writeGathered();
    return;
  }
  if (mode_ == WriteMode::Append) {
    appendWhole(record);
  } else {
    writeAtEnd(record, fileSize(fd_.get()), {});
  }
}

// One write at the end, which starts at `start`; when it cannot be written
// whole, the file is cut back to `start` and `cutTail` is put back.
void OutputFile::writeAtEnd(std::string_view record, off_t start, std::string_view cutTail) {
  const int fd = fd_.get();
  if (const int err = writeAll(fd, record)) {
    // Best effort: the failure to report is the write's, not the repair's.
    if (::ftruncate(fd, start) == 0 && !cutTail.empty()) (void)writeAll(fd, cutTail);
    failWithErrno(err);
  }
}

void OutputFile::appendWhole(std::string_view record) {
  const int fd = fd_.get();
  // Another program appending to the same report must not find the end while
  // this record is going in, nor cut this record off at an old mark.
  const WholeFileLock lock(fd);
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
  writeAtEnd(record, start, cutTail);
}

void OutputFile::writeGathered() {
  const int err = writeAll(fd_.get(), gathered_);
  gathered_.clear();
  if (err != 0) failWithErrno(err);
}

void OutputFile::sync() {
  if (!gathered_.empty()) writeGathered();
  if (::fsync(fd_.get()) != 0 && errno != EINVAL) failWithErrno(errno);
}

void OutputFile::close() {
  if (!gathered_.empty()) {
    try {
      writeGathered();
    } catch (const Failure&) {
      (void)fd_.close();
      throw;
    }
  }
  // EINVAL: the file system has nothing to synchronise, which is no failure.
  int err = 0;
  if (::fsync(fd_.get()) != 0 && errno != EINVAL) err = errno;
  const int closeErr = fd_.close();
  if (err == 0) err = closeErr;
  if (err != 0) failWithErrno(err);
}

}  // namespace klovix
