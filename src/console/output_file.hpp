#pragma once

#include <string>
#include <string_view>

#include "console/posix_file.hpp"

namespace klovix {

// How an output file was opened: emptied for a new content, or grown at its
// end. A replacement is written like output and made durable at close, as it
// is about to be renamed over a file.
enum class WriteMode { Output, Append, Replacement };

// A file open for writing. Output mode gathers records and writes them in
// blocks. Append mode writes every record with its own write and keeps the
// file whole: a record that cannot be written completely is taken back, so
// the file holds either its old bytes or its old bytes and the whole record.
class OutputFile {
 public:
  // Opens `path`, creating it if missing; output mode empties it. Append mode
  // writes nothing until the first record, which goes where the data ends: at
  // the first 0x1A in the last 128 bytes, replacing it, or after the last byte.
  OutputFile(const std::string& path, WriteMode mode);

  // Throws the code of a failed write (DiskFull and the like).
  void writeRecord(std::string_view record);
  // Writes out what is pending, makes an appended file durable, and closes.
  // The file is closed even when this throws.
  void close();

 private:
  static constexpr std::size_t kFlushBytes = 64 * 1024;

  void flushPending();
  void appendWhole(std::string_view record);

  FileDescriptor fd_;
  WriteMode mode_;
  std::string pending_;
};

}  // namespace klovix
