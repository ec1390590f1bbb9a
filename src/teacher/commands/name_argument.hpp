#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "classfiles/class_file_names.hpp"

namespace klovix {

// A list or student name given on the command line, taken as the menu's
// file-name prompt takes a typed one, so that a name means the same file in
// both: each character as the keyboard turns it into the code page, the
// blanks around it trimmed, upper-cased, and the store's file-name rules
// (1 to 8 characters, no dot, none of the refused characters).
struct NameArgument {
  std::string baseName;  // in the code page
  std::string fileName;  // with the kind's extension
};

// The name, or nothing with what is wrong with it in `problem`: a phrase that
// follows "NAME is not a list name: " (or "a student name").
std::optional<NameArgument> nameArgument(std::string_view given, FileKind kind,
                                         std::string& problem);

}  // namespace klovix
