#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace klovix {

// Keeps standard error quiet while it lives. Libraries that the backends load
// (the sound system, the speech engine) print their own account of trouble
// there, which would land on the terminal's screen; the program reports the
// trouble itself, in one line.
class QuietStderr {
 public:
  QuietStderr() : saved_(::dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      ::dup2(null, STDERR_FILENO);
      ::close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace klovix
