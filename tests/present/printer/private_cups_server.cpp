/*
 * Runs a cupsd as a child process in a temporary directory and talks to it over its Unix socket.
 * The constructor forks the server and polls until the socket accepts a connection; stop() ends
 * the child and deletes the directory. Job lists and admin requests open a connection of their own
 * each time, while printed bytes and logs are read from files in the directory.
 */
#include "present/printer/private_cups_server.hpp"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace klovix::testing {
namespace {

using namespace std::chrono_literals;
constexpr auto kStartTimeout = 20s;
constexpr auto kJobTimeout = 20s;
constexpr auto kStopTimeout = 10s;
constexpr auto kPollInterval = 20ms;

// A file that does not exist reads as an empty string, so callers can poll for one the server has
// yet to write.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool acceptsConnections(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds, so the zeroed addr keeps its terminating
  // NUL.
  std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return connected;
}

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};

std::unique_ptr<http_t, HttpCloser> connectTo(const std::string& socketPath) {
  // libcups takes a host name that starts with a slash as a domain socket. The attempt blocks for
  // at most 5000 ms.
  std::unique_ptr<http_t, HttpCloser> http(httpConnect2(
      socketPath.c_str(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr));
  if (!http) throw std::runtime_error("cannot reach the private cupsd at " + socketPath);
  return http;
}

}  // namespace

std::optional<std::string> PrivateCupsServer::unavailable() {
  const std::string command = std::string(KLOVIX_CUPS_TEST_SERVER) + " available";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return "cannot run " + command;
  // The output is read to its end before pclose, so the command can't block on a full pipe. It
  // serves as the reason only when the exit status is not 0.
  std::string reason;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe)) reason += buf;
  if (::pclose(pipe) == 0) return std::nullopt;
  while (!reason.empty() && reason.back() == '\n') reason.pop_back();
  return reason;
}

PrivateCupsServer::PrivateCupsServer() {
  // Run as root, cupsd starts its filters as lp, who must reach the spool:
  // root's TMPDIR may be private to root (/tmp/user/0), /tmp never is.
  const std::filesystem::path base =
      ::geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
  std::string pattern = (base / "klovix-cups.XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // A constructor that throws gets no destructor, so every failure below
  // stops what was started and removes the directory itself.
  dir_ = pattern;
  socket_ = dir_ + "/cups.sock";
  const std::string output = dir_ + "/server-output";
  // Close-on-exec drops this descriptor in the server, while the copies dup2 makes on stdout and
  // stderr stay open.
  const int outFd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

  pid_ = ::fork();
  // The child either becomes the server or leaves through _exit, which skips the exit handlers and
  // stdio buffers it inherited from the test program.
  if (pid_ == 0) {
    // The server must not outlive a test that crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (outFd >= 0) {
      ::dup2(outFd, STDOUT_FILENO);
      ::dup2(outFd, STDERR_FILENO);
    }
    ::execl(KLOVIX_CUPS_TEST_SERVER, KLOVIX_CUPS_TEST_SERVER, "run", dir_.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (outFd >= 0) ::close(outFd);
  if (pid_ < 0) {
    stop();
    throw std::runtime_error("fork failed");
  }

  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  while (!acceptsConnections(socket_)) {
    int status = 0;
    std::string problem;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so its pid may be reused; clearing it keeps stop() from
      // signalling a stranger.
      pid_ = -1;
      problem = "cupsd ended at start-up:\n";
    } else if (std::chrono::steady_clock::now() > deadline) {
      problem = "cupsd did not come up in time:\n";
    }
    if (!problem.empty()) {
      // Both texts must be gathered before stop() deletes the directory that holds them.
      problem += readFile(output) + errorLog();
      stop();
      throw std::runtime_error(problem);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

PrivateCupsServer::~PrivateCupsServer() { stop(); }

void PrivateCupsServer::stop() {
  // The guard matters: kill with pid -1 would signal every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
    int status = 0;
    // waitpid gives 0 while the child still runs. After SIGKILL the blocking call below reaps it,
    // so no zombie is left.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(kPollInterval);
    }
    pid_ = -1;
  }
  // The overload with an error code does not report failures by throwing, which would end the
  // program when stop() runs in the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string PrivateCupsServer::awaitPrintout(std::string_view expected) const {
  const std::string path = dir_ + "/printout";
  const auto deadline = std::chrono::steady_clock::now() + kJobTimeout;
  std::string content = readFile(path);
  // Only exact equality ends the wait early. On a mismatch the last content is returned after 20
  // s, so the caller's comparison can show the difference.
  while (content != expected && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    content = readFile(path);
  }
  return content;
}

std::vector<std::string> PrivateCupsServer::jobTitles() const {
  const auto http = connectTo(socket_);
  cups_job_t* jobs = nullptr;
  // The 0 asks for the jobs of all users, and the last argument includes completed jobs, which a
  // printed one soon is.
  const int count = cupsGetJobs2(http.get(), &jobs, kQueue, 0, CUPS_WHICHJOBS_ALL);
  std::vector<std::string> titles;
  // The titles are copied here because cupsFreeJobs releases the originals.
  for (int i = 0; i < count; ++i) titles.emplace_back(jobs[i].title ? jobs[i].title : "");
  cupsFreeJobs(count, jobs);
  return titles;
}

void PrivateCupsServer::rejectJobs() const { adminRequest(IPP_OP_CUPS_REJECT_JOBS); }

void PrivateCupsServer::stopQueue() const { adminRequest(IPP_OP_PAUSE_PRINTER); }

void PrivateCupsServer::adminRequest(int operation) const {
  const auto http = connectTo(socket_);
  ipp_t* request = ippNewRequest(static_cast<ipp_op_t>(operation));
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0,
                   "/printers/%s", kQueue);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // cupsDoRequest frees the request itself, so only the response is left to delete.
  ippDelete(cupsDoRequest(http.get(), request, "/admin/"));
  if (cupsLastError() > IPP_STATUS_OK_EVENTS_COMPLETE) {
    throw std::runtime_error(std::string("admin request refused: ") + cupsLastErrorString());
  }
}

std::string PrivateCupsServer::errorLog() const { return readFile(dir_ + "/log/error_log"); }

void useCupsServer(const std::string& server) {
  ::setenv("CUPS_SERVER", server.c_str(), 1);
  // libcups keeps the server it read first; this makes it read CUPS_SERVER again.
  cupsSetServer(nullptr);
}

}  // namespace klovix::testing
