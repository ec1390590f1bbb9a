/*
 * Turns blocked signals into SDL events by way of two descriptors. block() sets the mask, then
 * opens a signalfd for the signals and an eventfd for stopping; post() starts the thread, whose
 * run() polls both and pushes an event for a signal it reads. The destructor writes to the eventfd
 * to end that thread, and empties the signalfd before it puts the old mask back.
 */
#include "present/window/signal_watch.hpp"

#include <SDL.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace klovix {
namespace {

sigset_t endingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaddset(&set, signo);
  return set;
}

}  // namespace

std::unique_ptr<SignalWatch> SignalWatch::block() {
  const sigset_t signals = endingSignals();
  sigset_t oldMask;
  // Blocked before the signalfd exists, so that a signal arriving in between stays pending for
  // run() instead of taking its usual action.
  if (pthread_sigmask(SIG_BLOCK, &signals, &oldMask) != 0) return nullptr;
  const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  const int stopFd = eventfd(0, EFD_CLOEXEC);
  if (signalFd < 0 || stopFd < 0) {
    if (signalFd >= 0) close(signalFd);
    if (stopFd >= 0) close(stopFd);
    pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return nullptr;
  }
  return std::unique_ptr<SignalWatch>(new SignalWatch(signalFd, stopFd, oldMask));
}

SignalWatch::SignalWatch(int signalFd, int stopFd, const sigset_t& oldMask)
    : signalFd_(signalFd), stopFd_(stopFd), oldMask_(oldMask) {}

SignalWatch::~SignalWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    if (write(stopFd_, &one, sizeof one) == static_cast<ssize_t>(sizeof one))
      thread_.join();
    else
      thread_.detach();
  }
  // Signals that came after the last wait are dropped rather than delivered
  // when the mask is restored; the program is ending anyway.
  signalfd_siginfo info;
  // The descriptor is non-blocking, so the read fails once nothing is pending, which ends the
  // loop.
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  close(signalFd_);
  close(stopFd_);
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

void SignalWatch::post(std::uint32_t eventType) {
  thread_ = std::thread([this, eventType] { run(eventType); });
}

void SignalWatch::run(std::uint32_t eventType) const {
  for (;;) {
    pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;  // EINTR
    // Checked before the signals, so that a stop wins when both are ready.
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    signalfd_siginfo info;
    if (read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    SDL_Event event{};
    event.type = eventType;
    event.user.code = static_cast<Sint32>(info.ssi_signo);
    SDL_PushEvent(&event);
  }
}

}  // namespace klovix
