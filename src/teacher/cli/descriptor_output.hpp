#pragma once

#include <ostream>
#include <streambuf>
#include <vector>

namespace klovix {

// A stream buffer that writes to a file descriptor in large blocks and keeps
// the reason of the first write that failed, so a command can say why its
// output is lost (a full disk, a closed pipe) instead of ending as if it were
// written. Once a write has failed, nothing more is written.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  ~DescriptorOutput() override;
  DescriptorOutput(const DescriptorOutput&) = delete;
  DescriptorOutput& operator=(const DescriptorOutput&) = delete;

  // The errno of the first write that failed, 0 while every write went through.
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  bool writeOut(const char* bytes, std::size_t size);
  bool drain();

  int fd_;
  int error_ = 0;
  std::vector<char> block_;
};

// Standard output checked: flushes `out` and returns the errno of a write
// that failed (or EIO when the stream failed without one), else 0.
int outputError(std::ostream& out);

}  // namespace klovix
