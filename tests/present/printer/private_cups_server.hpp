#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klovix::testing {

// A cupsd of the test's own, started by tests/support/cups-test-server.sh in
// a temporary directory and stopped again when this object goes. Its one
// queue, kQueue, is also its default destination and writes each job's bytes
// to a file. Every wait is bounded; a server that does not come up throws.
class PrivateCupsServer {
 public:
  static constexpr const char* kQueue = "klovix-test";

  // Why this machine cannot run the server (cupsd missing), or nothing.
  static std::optional<std::string> unavailable();

  PrivateCupsServer();
  ~PrivateCupsServer();
  PrivateCupsServer(const PrivateCupsServer&) = delete;
  PrivateCupsServer& operator=(const PrivateCupsServer&) = delete;

  const std::string& socketPath() const { return socket_; }

  // Waits until the queue's output holds `expected`, or the time is up, and
  // returns what it holds by then.
  std::string awaitPrintout(std::string_view expected) const;
  // The titles of every job the server has seen, oldest first.
  std::vector<std::string> jobTitles() const;

  void rejectJobs() const;
  void stopQueue() const;

  std::string errorLog() const;

 private:
  void adminRequest(int operation) const;
  // Ends the server (SIGTERM, then SIGKILL if it lingers) and removes its
  // directory.
  void stop();

  std::string dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

// Points libcups at `server` (a socket path) for the rest of the process, as
// CUPS_SERVER does for a program started with it.
void useCupsServer(const std::string& server);

}  // namespace klovix::testing
