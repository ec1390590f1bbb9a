/*
 * Builds the file listing of a directory: its resolved path, one fixed-width text per matching
 * name, and the free space. Entries come from two sources, the directory itself and the files
 * still on their way, and both pass the same name and pattern checks before being merged and
 * sorted. Names are turned into the store's form before matching, so ? stands for one store
 * character even where the disk name needs several bytes for it.
 */
#include "console/store/file_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "console/store/disk_names.hpp"
#include "console/store/file_arrival.hpp"
#include "console/store/file_names.hpp"
#include "console/store/store_errors.hpp"

namespace klovix {
namespace {

// On a mismatch the last * takes one more character and matching resumes just after it. With A*B
// against AXBYB, the * first takes X, B matches the first B, the pattern runs out at Y, and the *
// grows to XBY so that the final B fits.
bool matchesPart(std::string_view pattern, std::string_view text) {
  // Iterative glob with one back-track point for the last *.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string absolutePath(const std::string& directory) {
  // Given a null buffer, realpath allocates the result with malloc, so it has to be released with
  // free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(directory.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) failWithErrno(errno);
  return resolved.get();
}

std::uint64_t freeBytesOf(const std::string& directory) {
  struct statvfs info {};
  if (::statvfs(directory.c_str(), &info) != 0) failWithErrno(errno);
  // Counts the blocks open to unprivileged users, in units of f_frsize; widening before the
  // multiplication keeps the product in 64 bits.
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The entry `name` stands for on disk; a symbolic link counts as what it
// points to, and a dangling one is left out.
std::optional<StoreEntry> entryOf(int dirFd, const dirent& entry, std::string name) {
  if (entry.d_type == DT_REG) return StoreEntry{std::move(name), EntryKind::File, true};
  if (entry.d_type == DT_DIR) return StoreEntry{std::move(name), EntryKind::Directory, false};
  // Links, and entries whose type the file system does not report, need a stat; flag 0 makes it
  // follow links.
  struct stat info {};
  if (::fstatat(dirFd, entry.d_name, &info, 0) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return StoreEntry{std::move(name), EntryKind::Directory, false};
  return StoreEntry{std::move(name), EntryKind::File, S_ISREG(info.st_mode)};
}

}  // namespace

std::string listingEntry(std::string_view storeName, EntryKind kind) {
  const NameParts parts = splitName(storeName);
  std::string entry(parts.base);
  entry.resize(8, ' ');
  std::string extension = parts.extension.empty() ? "" : "." + std::string(parts.extension);
  extension.resize(4, ' ');
  entry += extension;
  entry += kind == EntryKind::Directory ? "<DIR> " : "      ";
  return entry;
}

bool matchesPattern(std::string_view pattern, std::string_view storeName) {
  const NameParts p = splitName(pattern);
  const NameParts n = splitName(storeName);
  // A pattern without a dot has an empty extension, so * alone matches WEEK1 but not WEEK1.FIL.
  return matchesPart(p.base, n.base) && matchesPart(p.extension, n.extension);
}

std::vector<StoreEntry> storeEntries(const std::string& directory, std::string_view pattern) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) failWithErrno(errno);
  std::vector<StoreEntry> found;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart, so it is
    // cleared before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) failWithErrno(errno);
      break;
    }
    std::optional<std::string> name = nameOnDisk(entry->d_name);
    if (!name || !isStoreName(*name) || !matchesPattern(pattern, *name)) continue;
    if (auto kept = entryOf(::dirfd(dir.get()), *entry, std::move(*name))) {
      found.push_back(std::move(*kept));
    }
  }
  // A file on its way is listed as the file it will be.
  for (const std::string& coming : filesOnTheirWay(directory, diskName(pattern))) {
    std::optional<std::string> name = nameOnDisk(coming);
    if (!name || !isStoreName(*name) || !matchesPattern(pattern, *name)) continue;
    // A file may have reached the directory and still be reported as coming; it must appear once.
    const bool listed = std::any_of(found.begin(), found.end(),
                                    [&](const StoreEntry& entry) { return entry.name == *name; });
    if (!listed) found.push_back(StoreEntry{std::move(*name), EntryKind::File, true});
  }
  std::sort(found.begin(), found.end(),
            [](const StoreEntry& a, const StoreEntry& b) { return a.name < b.name; });
  return found;
}

FileListing listDirectory(const std::string& directory, std::string_view pattern) {
  FileListing listing;
  listing.pathLine = absolutePath(directory);
  for (const StoreEntry& entry : storeEntries(directory, pattern)) {
    listing.entries.push_back(listingEntry(entry.name, entry.kind));
  }
  listing.freeBytes = freeBytesOf(directory);
  return listing;
}

}  // namespace klovix
