#include "console/file_store.hpp"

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
#include "console/field_reader.hpp"
#include "console/file_names.hpp"
#include "console/output_file.hpp"
#include "console/posix_file.hpp"
#include "console/store_errors.hpp"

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

// A new empty file of the directory, open for writing, whose name the store
// never uses (the dot in front leaves its base empty), so it is never listed
// or opened by name. Its path goes to `path`.
FileDescriptor createTemporary(const std::string& directory, std::string& path) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
                       static_cast<std::uint64_t>(now.tv_nsec);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    path = directory + "/.KLOVIX-";
    for (std::uint64_t bits = seed >> 16, i = 0; i < 8; ++i, bits /= 36) path += kDigits[bits % 36];
    if (FileDescriptor created = createNewFile(path); created.get() >= 0) return created;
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

std::string FileStore::pathOf(std::string_view name) const {
  return directory_ + "/" + checkedStoreName(name, Wildcards::Refused);
}

void FileStore::openInput(int number, std::string_view name) {
  Slot& slot = freeSlotFor(number);
  slot.input = std::make_unique<InputFile>(pathOf(name));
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
  std::string temporary;
  FileDescriptor created = createTemporary(directory_, temporary);
  try {
    slot.output = std::make_unique<OutputFile>(std::move(created));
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
    // Closing makes the file durable before it takes the name.
    std::unique_ptr<OutputFile> output = std::move(slot.output);
    output->close();
    if (overwrite == Overwrite::Yes) {
      if (::rename(temporary.c_str(), replaced.c_str()) != 0) failWithErrno(errno);
      renamed = true;
    } else {
      renamed = renameNoReplace(temporary, replaced);
    }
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
    slot.output.reset();
    ::unlink(temporary.c_str());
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
