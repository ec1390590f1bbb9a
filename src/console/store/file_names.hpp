#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/text_ops.hpp"

namespace klovix {

// Whether * and ? may stand in a name: only the file listing takes a pattern.
enum class Wildcards { Refused, Allowed };

// A name is a base of 1 to 8 characters, optionally a dot and an extension of
// up to 3. Letters a-z are upper-cased; every other byte stays as it is, blanks
// included. Control bytes, " + , : ; < = > [ ] | and the path separators / and
// \ are refused, so no name reaches outside the store's directory.

// The name as the store uses it on disk, or nothing when it breaks the rules
// (the empty name included). A trailing dot with no extension is dropped.
std::optional<std::string> storeName(std::string_view name, Wildcards wildcards);

// storeName that throws: the empty name fails with BadFileNameOrNumber, any
// other bad name with BadFileName.
std::string checkedStoreName(std::string_view name, Wildcards wildcards);

// True for a name found on disk that the store itself would use, i.e. one that
// is already in its upper-case, checked form. Only such files are listed.
bool isStoreName(std::string_view diskName);

struct NameParts {
  std::string_view base;
  std::string_view extension;  // empty when the name has no dot
};

// Splits a store name at its dot.
NameParts splitName(std::string_view name);

}  // namespace klovix
