#include "console/store/file_store.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>
#include <utility>

#include "console/failure.hpp"
#include "console/store/disk_names.hpp"
#include "console/store/field_reader.hpp"
#include "console/store/file_arrival.hpp"
#include "console/store/file_names.hpp"
#include "console/store/output_file.hpp"
#include "console/store/posix_file.hpp"
#include "console/store/store_errors.hpp"

namespace klovix {

// Where the file stands in a hole, moves it to the data after the hole, or to
// its end when none follows; a file system that knows no holes says so and
// the file stays where it is, as everywhere in the web edition, whose files
// have none.
inline void skipHole([[maybe_unused]] int fd) {
#ifdef SEEK_DATA
  const off_t here = ::lseek(fd, 0, SEEK_CUR);
  if (here < 0) return;
  if (::lseek(fd, here, SEEK_DATA) < 0 && errno == ENXIO) ::lseek(fd, 0, SEEK_END);
#endif
}

// A file open for reading: its descriptor and the buffer over it.
class InputFile {
 public:
  explicit InputFile(const std::string& path)
      : fd_(openRegularFile(path, O_RDONLY)),
        buffer_([fd = fd_.get()](char* into,
                                 std::size_t capacity) { return readSome(fd, into, capacity); },
                InputBuffer::kBlockBytes, [fd = fd_.get()] { skipHole(fd); }) {}

  InputBuffer& buffer() { return buffer_; }

 private:
  FileDescriptor fd_;
  InputBuffer buffer_;
};

namespace {

constexpr std::string_view kTemporaryPrefix = ".KLOVIX-";
constexpr std::size_t kTemporaryRandomChars = 8;
constexpr std::string_view kTemporaryChars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A write lock on the whole file that belongs to this descriptor alone;
// `wait` waits for one held elsewhere, otherwise false when there is one.
bool lockWholeFile(int fd, bool wait) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EINTR) continue;
    return false;
  }
}

bool isTemporaryName(std::string_view name) {
  if (name.size() != kTemporaryPrefix.size() + kTemporaryRandomChars) return false;
  if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return false;
  return name.substr(kTemporaryPrefix.size()).find_first_not_of(kTemporaryChars) ==
         std::string_view::npos;
}

// Removes the temporary files that earlier writers left behind when they were
// killed or lost their power. A writer holds its file's lock from creation to
// rename, so a file whose lock can be taken has no writer any more; one still
// locked is left alone. Best effort: a file that cannot be opened stays.
void removeLeftoverTemporaries(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    const std::string path = directory + "/" + entry->d_name;
    const FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (lockWholeFile(file.get(), false)) ::unlink(path.c_str());
  }
  ::closedir(dir);
}

// A new empty file of the directory, open for writing and locked, whose name
// the store never uses (the dot in front leaves its base empty), so it is
// never listed or opened by name. Its path goes to `path`.
FileDescriptor createTemporary(const std::string& directory, std::string& path) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
                       static_cast<std::uint64_t>(now.tv_nsec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    path = directory + "/" + std::string(kTemporaryPrefix);
    for (std::uint64_t bits = seed >> 16, i = 0; i < kTemporaryRandomChars; ++i, bits /= 36)
      path += kTemporaryChars[bits % 36];
    FileDescriptor created = createNewFile(path);
    if (created.get() < 0) continue;
    // Between the creation and the lock another writer's clean-up may have
    // taken the file for a leftover; a file that lost its name is given up.
    struct stat info {};
    if (!lockWholeFile(created.get(), true)) failWithErrno(errno);
    if (::fstat(created.get(), &info) != 0) failWithErrno(errno);
    if (info.st_nlink > 0) return created;
  }
  failWithErrno(EEXIST);
}

// Renames without taking the place of an existing file: false when one is
// there. A file system without RENAME_NOREPLACE gets a hard link instead.
bool renameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) failWithErrno(errno);
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    failWithErrno(errno);
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace

FileStore::FileStore(std::string directory) : directory_(std::move(directory)) {}

FileStore::~FileStore() {
  try {
    closeAll();
  } catch (const Failure&) {
  }
}

FileStore::Slot& FileStore::slotFor(int number) {
  if (number < 1 || number > static_cast<int>(slots_.size())) {
    throw Failure{ErrorCode::BadFileNameOrNumber};
  }
  return slots_[static_cast<std::size_t>(number - 1)];
}

FileStore::Slot& FileStore::freeSlotFor(int number) {
  Slot& slot = slotFor(number);
  if (slot.input || slot.output) throw Failure{ErrorCode::FileAlreadyOpen};
  return slot;
}

InputFile& FileStore::inputFor(int number) {
  Slot& slot = slotFor(number);
  if (!slot.input) throw Failure{ErrorCode::BadFileNameOrNumber};
  return *slot.input;
}

OutputFile& FileStore::outputFor(int number) {
  Slot& slot = slotFor(number);
  if (!slot.output) throw Failure{ErrorCode::BadFileNameOrNumber};
  return *slot.output;
}

// Every use of a name comes through here, so a file still on its way to the
// directory is waited for before it is opened, created, replaced or deleted.
std::string FileStore::pathOf(std::string_view name) const {
  std::string path = directory_ + "/" + diskName(checkedStoreName(name, Wildcards::Refused));
  awaitFile(path);
  return path;
}

void FileStore::openInput(int number, std::string_view name) {
  Slot& slot = freeSlotFor(number);
  slot.input = std::make_unique<InputFile>(pathOf(name));
}

bool FileStore::isThere(int number, std::string_view name) {
  try {
    openInput(number, name);
  } catch (const Failure& failure) {
    if (failure.code == ErrorCode::FileNotFound) return false;
    throw;
  }
  close(number);
  return true;
}

void FileStore::openOutput(int number, std::string_view name) {
  Slot& slot = freeSlotFor(number);
  slot.output = std::make_unique<OutputFile>(pathOf(name), WriteMode::Output);
}

bool FileStore::openNew(int number, std::string_view name) {
  Slot& slot = freeSlotFor(number);
  FileDescriptor created = createNewFile(pathOf(name));
  if (created.get() < 0) return false;
  slot.output = std::make_unique<OutputFile>(std::move(created));
  return true;
}

void FileStore::openAppend(int number, std::string_view name) {
  Slot& slot = freeSlotFor(number);
  slot.output = std::make_unique<OutputFile>(pathOf(name), WriteMode::Append);
}

void FileStore::openReplacement(int number, std::string_view name) {
  Slot& slot = freeSlotFor(number);
  std::string replaced = pathOf(name);
  removeLeftoverTemporaries(directory_);
  std::string temporary;
  FileDescriptor created = createTemporary(directory_, temporary);
  try {
    // The file takes its name only when it is whole, so it may be written in
    // large blocks rather than a write a record.
    slot.output = std::make_unique<OutputFile>(std::move(created), Buffering::Blocks);
  } catch (const Failure&) {
    ::unlink(temporary.c_str());
    throw;
  }
  slot.temporaryPath = std::move(temporary);
  slot.replacedPath = std::move(replaced);
}

bool FileStore::commitReplacement(int number, Overwrite overwrite) {
  Slot& slot = slotFor(number);
  if (!slot.output || slot.temporaryPath.empty()) throw Failure{ErrorCode::BadFileNameOrNumber};
  const std::string temporary = std::exchange(slot.temporaryPath, {});
  const std::string replaced = std::exchange(slot.replacedPath, {});
  bool renamed = false;
  try {
    // The file is durable before it takes the name, and stays open, its
    // lock held, until it has it: no clean-up may take it for a leftover.
    std::unique_ptr<OutputFile> output = std::move(slot.output);
    output->sync();
    if (overwrite == Overwrite::Yes) {
      if (::rename(temporary.c_str(), replaced.c_str()) != 0) failWithErrno(errno);
      renamed = true;
    } else {
      renamed = renameNoReplace(temporary, replaced);
    }
    output->close();
  } catch (const Failure&) {
    ::unlink(temporary.c_str());
    throw;
  }
  if (!renamed) ::unlink(temporary.c_str());
  return renamed;
}

void FileStore::close(int number) {
  Slot& slot = slotFor(number);
  slot.input.reset();
  // A replacement closed without its commit is thrown away.
  if (const std::string temporary = std::exchange(slot.temporaryPath, {}); !temporary.empty()) {
    slot.replacedPath.clear();
    ::unlink(temporary.c_str());
    slot.output.reset();
    return;
  }
  // The number is free again even when writing out the rest fails.
  if (auto output = std::move(slot.output)) output->close();
}

void FileStore::closeAll() {
  std::exception_ptr first;
  for (int number = 1; number <= static_cast<int>(slots_.size()); ++number) {
    try {
      close(number);
    } catch (const Failure&) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

void FileStore::writeRecord(int number, const std::vector<RecordItem>& items) {
  outputFor(number).writeRecord(recordText(items));
}

void FileStore::writeRecords(int number, const std::vector<std::vector<RecordItem>>& records) {
  OutputFile& output = outputFor(number);
  std::string text;
  for (const std::vector<RecordItem>& items : records) text += recordText(items);
  if (!text.empty()) output.writeRecord(text);
}

void FileStore::writeTextRecord(int number, std::string_view text) {
  std::string record;
  record.reserve(text.size() + 4);
  record += '"';
  record += text;
  record += "\"\r\n";
  outputFor(number).writeRecord(record);
}

std::string FileStore::readTextField(int number) {
  return klovix::readTextField(inputFor(number).buffer());
}

float FileStore::readNumberField(int number) {
  return klovix::readNumberField(inputFor(number).buffer());
}

bool FileStore::atEnd(int number) { return inputFor(number).buffer().atEnd(); }

FileListing FileStore::listing(std::string_view pattern) const {
  return listDirectory(directory_, checkedStoreName(pattern, Wildcards::Allowed));
}

void FileStore::deleteFile(std::string_view name) {
  const std::string path = pathOf(name);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) failWithErrno(errno);
  // The directory's permissions alone would let a write-protected file go;
  // the store keeps such a file as the user meant it to be kept.
  if (S_ISREG(info.st_mode) && ::access(path.c_str(), W_OK) != 0 && errno == EACCES) {
    throw Failure{ErrorCode::PathFileAccessError};
  }
  if (::unlink(path.c_str()) != 0) failWithErrno(errno);
}

bool FileStore::createExclusive(std::string_view name) {
  FileDescriptor created = createNewFile(pathOf(name));
  if (created.get() < 0) return false;
  if (::fsync(created.get()) != 0 && errno != EINVAL) failWithErrno(errno);
  if (const int err = created.close()) failWithErrno(err);
  return true;
}

}  // namespace klovix
