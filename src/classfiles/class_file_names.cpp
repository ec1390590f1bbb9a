#include "classfiles/class_file_names.hpp"

namespace klovix {

std::string_view extensionOf(FileKind kind) { return kind == FileKind::WordList ? ".FIL" : ".RPT"; }

std::string_view patternOf(FileKind kind) { return kind == FileKind::WordList ? "*.FIL" : "*.RPT"; }

std::string classFileName(FileKind kind, std::string_view baseName) {
  return std::string(baseName) + std::string(extensionOf(kind));
}

}  // namespace klovix
