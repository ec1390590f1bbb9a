#pragma once

#include <string>
#include <vector>

#include "classfiles/class_file_names.hpp"

namespace klovix {

// The names of the kind's regular files in `directory` (a link counts as the
// file it points to), sorted, limited to names the file store itself would
// use. Fails through the console's code table when the directory cannot be
// read.
std::vector<std::string> classFiles(const std::string& directory, FileKind kind);

}  // namespace klovix
