#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/store/file_listing.hpp"
#include "console/store/record_form.hpp"

namespace klovix {

class InputFile;
class OutputFile;

// Whether committing a replacement may take the place of an existing file.
enum class Overwrite { No, Yes };

// The files of one directory, addressed by the file numbers 1 and 2. Every
// name passes the file-name rules and is used on disk in its upper-case form.
// Every failure throws Failure: a number other than 1 or 2, or one not open
// in the needed direction, is BadFileNameOrNumber; opening a number in use is
// FileAlreadyOpen; operating-system errors map as in store_errors.
class FileStore {
 public:
  explicit FileStore(std::string directory);
  // Closes what is still open; write errors at this point are lost.
  ~FileStore();
  FileStore(const FileStore&) = delete;
  FileStore& operator=(const FileStore&) = delete;

  // Reads from the start; FileNotFound when the file does not exist.
  void openInput(int number, std::string_view name);
  // Whether openInput would find the file: opens and closes it as `number`,
  // which must be free. False when there is none; other failures are thrown.
  bool isThere(int number, std::string_view name);
  // Creates the file, or empties it if it exists.
  void openOutput(int number, std::string_view name);
  // Creates a new, empty file and opens it for output; returns false, opening
  // nothing, when any entry of that name exists (a dangling symbolic link
  // included). Safe against a file appearing meanwhile.
  bool openNew(int number, std::string_view name);
  // Creates the file if missing; records go after its end, where a 0x1A in
  // the last 128 bytes counts as the end and is replaced by the first record.
  void openAppend(int number, std::string_view name);

  // Opens a new hidden temporary file of the directory for output as
  // `number`; nothing of the name `name` changes until commitReplacement.
  // Closing the number instead throws the temporary file away.
  void openReplacement(int number, std::string_view name);
  // Writes out and synchronises the temporary file of openReplacement, closes
  // it and renames it to its name in one step, so the name holds either its
  // old file or the whole new one. With Overwrite::No an existing file of the
  // name is kept and the result is false. On every way out but success the
  // temporary file is removed; the number is free afterwards.
  bool commitReplacement(int number, Overwrite overwrite);

  // Closing a number that is not open does nothing.
  void close(int number);
  // Closes both numbers; the first failure is thrown after both are closed.
  void closeAll();

  void writeRecord(int number, const std::vector<RecordItem>& items);
  // Several records as one write: the file gets all of them or none.
  void writeRecords(int number, const std::vector<std::vector<RecordItem>>& records);
  // The record of the one text item `text`, as writeRecord writes it, for a
  // writer of many such records (a word list) without building the items.
  void writeTextRecord(int number, std::string_view text);
  std::string readTextField(int number);
  float readNumberField(int number);
  // True when no byte is left before the physical end or before a 0x1A.
  bool atEnd(int number);

  // The listing data for a pattern such as "*.FIL"; printing is the console's.
  FileListing listing(std::string_view pattern) const;

  // Deletes the one file of that name, taken literally (* or ? is BadFileName).
  // FileNotFound if missing; PathFileAccessError if it may not be deleted,
  // which includes a write-protected file.
  void deleteFile(std::string_view name);

  // Creates an empty file only if no file of that name exists; returns false,
  // touching nothing, if one does. Safe against a file appearing meanwhile.
  bool createExclusive(std::string_view name);

 private:
  struct Slot {
    std::unique_ptr<InputFile> input;
    std::unique_ptr<OutputFile> output;
    // For a replacement: the temporary file's path and the path it replaces.
    std::string temporaryPath;
    std::string replacedPath;
  };

  Slot& slotFor(int number);
  Slot& freeSlotFor(int number);
  InputFile& inputFor(int number);
  OutputFile& outputFor(int number);
  std::string pathOf(std::string_view name) const;

  std::string directory_;
  std::array<Slot, 2> slots_;
};

}  // namespace klovix
