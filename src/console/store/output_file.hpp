#pragma once

#include <string>
#include <string_view>

#include "console/store/posix_file.hpp"

namespace klovix {

// How an output file was opened: emptied for a new content, or grown at its end.
enum class WriteMode { Output, Append };

// Whether each record is written the moment it is given, or gathered and
// written in large blocks. Blocks are only for a file that takes its name when
// it is whole (a replacement), so that a record cut short is never seen.
enum class Buffering { PerRecord, Blocks };

// A file open for writing. Every record goes to the file with its own write
// the moment it is given, so a program killed at any point leaves the records
// written so far, whole. A record that cannot be written completely is taken
// back: the file holds either its old bytes or its old bytes and the whole
// record.
class OutputFile {
 public:
  // Opens `path`, creating it if missing; output mode empties it. Append mode
  // writes nothing until the first record, which goes where the data ends: at
  // the first 0x1A in the last 128 bytes, replacing it, or after the last byte.
  OutputFile(const std::string& path, WriteMode mode);
  // Takes over a file just created, empty, for writing.
  explicit OutputFile(FileDescriptor created, Buffering buffering = Buffering::PerRecord);

  // Throws the code of a failed write (DiskFull and the like). In append mode
  // it holds a lock on the file while it finds the end and writes, and fails
  // with PermissionDenied when another program keeps the lock too long.
  void writeRecord(std::string_view record);
  // Writes what is gathered and makes the file durable, leaving it open.
  void sync();
  // Writes what is gathered, makes the file durable and closes it. The file
  // is closed even when this throws.
  void close();

 private:
  void writeAtEnd(std::string_view record, off_t start, std::string_view cutTail);
  void appendWhole(std::string_view record);
  void writeGathered();

  FileDescriptor fd_;
  WriteMode mode_;
  Buffering buffering_ = Buffering::PerRecord;
  std::string gathered_;
};

}  // namespace klovix
