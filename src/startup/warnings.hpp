#pragma once

#include <functional>
#include <string>
#include <vector>

namespace klovix {

// The one form of a start-up problem: a line for the user, without the
// program's name, about a setting that could not be used as given (and what
// is used instead) or a device that could not be had. Each line is shown the
// moment it is found, so that the program can write it before a display
// takes the screen, and kept in the order found.
class Warnings {
 public:
  using Show = std::function<void(const std::string& line)>;

  explicit Warnings(Show show = {}) : show_(std::move(show)) {}

  // An empty line is no warning.
  void add(std::string line);
  void add(std::vector<std::string> lines);

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  Show show_;
  std::vector<std::string> lines_;
};

}  // namespace klovix
