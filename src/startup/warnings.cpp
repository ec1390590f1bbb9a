/*
 * Shows each non-empty line through the callback, if any, before moving it into the list.
 */
#include "startup/warnings.hpp"

namespace klovix {

void Warnings::add(std::string line) {
  if (line.empty()) return;
  if (show_) show_(line);
  lines_.push_back(std::move(line));
}

void Warnings::add(std::vector<std::string> lines) {
  for (std::string& line : lines) add(std::move(line));
}

}  // namespace klovix
