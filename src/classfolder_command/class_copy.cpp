#include "classfolder_command/class_copy.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace klovix {
namespace {

constexpr std::string_view kCopyPrefix = "class-";

std::filesystem::path temporaryDirectory() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != '\0' ? base : "/tmp";
}

// The parent, made if missing; false when it is not a directory of this user
// that nobody else may enter.
bool privateParent(const std::filesystem::path& parent) {
  if (::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  if (::lstat(parent.c_str(), &status) != 0) return false;
  return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

// Removes the copies ("class-PID-XXXXXX") whose program is gone.
void removeLeftCopies(const std::filesystem::path& parent) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kCopyPrefix)) continue;
    const std::string_view rest = std::string_view(name).substr(kCopyPrefix.size());
    pid_t pid = 0;
    const auto [end, failed] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (failed != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-')
      continue;
    if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// The watcher: waits until the program's end closes the pipe, then removes
// the copy. It keeps no other descriptor, so nobody waiting on the
// program's output waits on it, and it outlives the signals that end the
// program.
[[noreturn]] void watch(int pipe, const std::filesystem::path& root) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) std::signal(signal, SIG_IGN);
  const int null = ::open("/dev/null", O_RDWR);
  for (const int standard : {0, 1, 2}) ::dup2(null, standard);
  if (pipe != 3) ::dup2(pipe, 3);
  // The write end goes too, so that the program's end is the pipe's end.
  ::close_range(4, ~0U, 0);
  char byte = 0;
  while (::read(3, &byte, 1) < 0 && errno == EINTR) {
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  std::_Exit(0);
}

}  // namespace

std::filesystem::path ClassCopy::parentIn(const std::filesystem::path& temporary) {
  return temporary / ("klovix-" + std::to_string(::getuid()));
}

std::unique_ptr<ClassCopy> ClassCopy::make(std::string& problem) {
  const std::filesystem::path parent = parentIn(temporaryDirectory());
  if (!privateParent(parent)) {
    problem = parent.string() + " is not a private directory of this user";
    return nullptr;
  }
  removeLeftCopies(parent);
  std::string pattern =
      (parent / (std::string(kCopyPrefix) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    problem = "cannot make a directory in " + parent.string();
    return nullptr;
  }
  std::unique_ptr<ClassCopy> copy(new ClassCopy);
  copy->root_ = pattern;
  copy->files_ = copy->root_ / "files";
  copy->scratch_ = copy->root_ / "work";
  if (::mkdir(copy->files_.c_str(), 0700) != 0 || ::mkdir(copy->scratch_.c_str(), 0700) != 0) {
    problem = "cannot make a directory in " + copy->root_.string();
    return nullptr;
  }
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    problem = "cannot start the copy's watcher";
    return nullptr;
  }
  const pid_t child = ::fork();
  if (child == 0) watch(ends[0], copy->root_);
  ::close(ends[0]);
  copy->watcherPipe_ = ends[1];
  copy->watcher_ = child;
  if (child < 0) {
    problem = "cannot start the copy's watcher";
    return nullptr;
  }
  return copy;
}

ClassCopy::~ClassCopy() {
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
  if (watcherPipe_ >= 0) ::close(watcherPipe_);
  if (watcher_ > 0) ::waitpid(watcher_, nullptr, 0);
}

}  // namespace klovix
