#include "teacher/cli/interrupt_watch.hpp"

#include <unistd.h>

#ifndef __EMSCRIPTEN__
#include <sys/signalfd.h>
#endif

#include <cstdlib>

namespace klovix {

InterruptWatch::InterruptWatch() {
  sigemptyset(&watched_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    // Linux keeps a blocked signal pending even when it is ignored, so one
    // ignored from the start (nohup) must not be watched at all.
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&watched_, signal);
  }
  ::sigprocmask(SIG_BLOCK, &watched_, &previous_);
#ifndef __EMSCRIPTEN__
  fd_ = ::signalfd(-1, &watched_, SFD_NONBLOCK | SFD_CLOEXEC);
#endif
  // The web edition has no signalfd; the pending set is looked at instead.
}

InterruptWatch::~InterruptWatch() {
  if (fd_ >= 0) ::close(fd_);
  ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

std::optional<int> InterruptWatch::pending() {
  if (came_) return came_;
#ifndef __EMSCRIPTEN__
  if (fd_ >= 0) {
    signalfd_siginfo info{};
    if (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
      came_ = static_cast<int>(info.ssi_signo);
    }
    return came_;
  }
#endif
  sigset_t waiting;
  if (::sigpending(&waiting) == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      if (sigismember(&watched_, signal) == 1 && sigismember(&waiting, signal) == 1) came_ = signal;
    }
  }
  return came_;
}

void InterruptWatch::endBy(int signal) {
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  // Not reached for the watched signals; the shell's status for one anyway.
  std::_Exit(128 + signal);
}

}  // namespace klovix
