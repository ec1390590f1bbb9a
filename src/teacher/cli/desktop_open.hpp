#pragma once

#include <optional>
#include <string>

namespace klovix {

// Starts xdg-open on `path` without waiting for it (the browser it starts may
// run for long); nothing when it started, otherwise why not. The path is one
// argument of its own, never read by a shell.
std::optional<std::string> openWithDesktop(const std::string& path);

}  // namespace klovix
