#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// What the file listing shows, for the console to lay out: the directory's
// absolute path, the 18-character entries of the matching names sorted by
// name, and the free bytes of the file system. An empty `entries` is the
// "no file matches" case, which the console reports after the path line.
struct FileListing {
  std::string pathLine;
  std::vector<std::string> entries;
  std::uint64_t freeBytes = 0;
};

enum class EntryKind { File, Directory };

// "WEEK1   .FIL      ": base padded to 8, dot and extension padded to 4
// (4 blanks for a name without extension), then "<DIR> " or 6 blanks.
std::string listingEntry(std::string_view storeName, EntryKind kind);

// Matches a store name against a checked pattern, base against base and
// extension against extension: * stands for any run of characters, ? for
// exactly one.
bool matchesPattern(std::string_view pattern, std::string_view storeName);

// A name of a directory the store could use, and what it is: a symbolic link
// counts as what it points to, and `regular` tells a regular file from a
// device, socket or pipe, which the listing shows as files.
struct StoreEntry {
  std::string name;
  EntryKind kind = EntryKind::File;
  bool regular = false;
};

// The store names of `directory` that match `pattern` (checked and
// upper-cased by the caller), sorted by name; a dangling link is left out.
// Fails through the console's code table when the directory cannot be read.
std::vector<StoreEntry> storeEntries(const std::string& directory, std::string_view pattern);

// Lists `directory` for `pattern` (checked and upper-cased by the caller).
// Only names that are store names are considered, so nothing the store could
// not open, and nothing unprintable, is listed.
FileListing listDirectory(const std::string& directory, std::string_view pattern);

}  // namespace klovix
