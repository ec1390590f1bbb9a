#pragma once

#include <signal.h>

#include <optional>

namespace klovix {

// Holds back SIGINT, SIGTERM and SIGHUP while a command has something to undo
// (an unfinished temporary file), so that it sees them as data instead of
// dying at once: pending() says whether one came, fd() can be polled beside
// an input. Signals that were ignored stay ignored. The destructor puts the
// signal mask back, so one that came after the last look then acts as usual.
class InterruptWatch {
 public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // A descriptor that is readable once a signal has come; -1 when none can
  // be had (then pending() looks at the pending set instead).
  int fd() const { return fd_; }
  // The signal that came, if one did; it stays the answer from then on.
  std::optional<int> pending();
  // Ends the program by `signal` with its usual action, after the command has
  // undone what it had to.
  [[noreturn]] void endBy(int signal);

 private:
  sigset_t watched_{};
  sigset_t previous_{};
  int fd_ = -1;
  std::optional<int> came_;
};

// Thrown by a reader that saw a watched signal.
struct Interrupted {
  int signal;
};

}  // namespace klovix
