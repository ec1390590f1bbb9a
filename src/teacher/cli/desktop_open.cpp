/*
 * Launches the desktop's opener, found through PATH, and turns a failed start into a message;
 * posix_spawnp returns the error number itself, so errno is not read.
 */
#include "teacher/cli/desktop_open.hpp"

#include <spawn.h>

#include <cstring>

extern char** environ;

namespace klovix {

std::optional<std::string> openWithDesktop(const std::string& path) {
  std::string program = "xdg-open";
  std::string argument = path;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int err = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) return "xdg-open: " + std::string(std::strerror(err));
  return std::nullopt;
}

}  // namespace klovix
