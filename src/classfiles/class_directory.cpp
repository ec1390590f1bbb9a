/*
 * Lists a class's files by giving the store's listing the kind's pattern, keeping regular entries
 * in the order they come.
 */
#include "classfiles/class_directory.hpp"

#include <utility>

#include "console/store/file_listing.hpp"

namespace klovix {

std::vector<std::string> classFiles(const std::string& directory, FileKind kind) {
  std::vector<std::string> names;
  for (StoreEntry& entry : storeEntries(directory, patternOf(kind))) {
    if (entry.regular) names.push_back(std::move(entry.name));
  }
  return names;
}

}  // namespace klovix
