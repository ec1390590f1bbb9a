/*
 * Builds class file names from a base name and the kind's extension, and trims typed names.
 */
#include "classfiles/class_file_names.hpp"

namespace klovix {

std::string_view extensionOf(FileKind kind) { return kind == FileKind::WordList ? ".FIL" : ".RPT"; }

std::string_view patternOf(FileKind kind) { return kind == FileKind::WordList ? "*.FIL" : "*.RPT"; }

std::string classFileName(FileKind kind, std::string_view baseName) {
  return std::string(baseName) + std::string(extensionOf(kind));
}

std::string nameWithoutBlanks(std::string_view answer) {
  const auto first = answer.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = answer.find_last_not_of(' ');
  // In "  AB " first is 2 and last is 3, so the length is 2.
  return std::string(answer.substr(first, last + 1 - first));
}

}  // namespace klovix
