#pragma once

#include <signal.h>

#include <cstdint>
#include <memory>
#include <thread>

namespace klovix {

// The terminating signals (SIGINT, SIGQUIT, SIGTERM, SIGHUP) while a window
// is open. They are blocked for the object's lifetime and read from a
// signalfd on a thread of its own, which posts each one as an SDL event of
// type `eventType` with the signal number as its code, so that the window's
// event wait wakes for it and the program ends with 128 + the signal, the
// window closed properly. Threads started afterwards inherit the blocked
// mask.
class SignalWatch {
 public:
  // Blocks the signals; nullptr when they cannot be watched.
  static std::unique_ptr<SignalWatch> block();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Starts posting the signals; those that came since `block` come first.
  // SDL's event queue must be running by then.
  void post(std::uint32_t eventType);

 private:
  SignalWatch(int signalFd, int stopFd, const sigset_t& oldMask);
  void run(std::uint32_t eventType) const;

  int signalFd_;
  int stopFd_;
  sigset_t oldMask_;
  std::thread thread_;
};

}  // namespace klovix
