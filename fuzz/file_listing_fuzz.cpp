// The file listing over a directory of hostile names. The input is split at
// NUL bytes: the first part is the listing's pattern, every other part the
// name of an entry to make, whose first byte says what it is (even: a file,
// 1 mod 4: a directory, 3 mod 4: a dangling symbolic link).

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/failure.hpp"
#include "console/store/file_listing.hpp"
#include "console/store/file_names.hpp"
#include "console/store/file_store.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::fuzzing::require;
namespace fs = std::filesystem;

std::vector<std::string_view> parts(std::string_view input) {
  std::vector<std::string_view> out;
  for (;;) {
    const std::size_t nul = input.find('\0');
    out.push_back(input.substr(0, nul));
    if (nul == std::string_view::npos) return out;
    input.remove_prefix(nul + 1);
  }
}

// Makes the entry; false when the file system will not have such a name.
bool make(const fs::path& dir, std::string_view item, std::set<std::string>& listable,
          const std::optional<std::string>& pattern) {
  if (item.size() < 2) return false;
  const std::string name(item.substr(1));
  if (name.find('/') != std::string::npos || name == "." || name == ".." || name.size() > 255)
    return false;
  const fs::path path = dir / name;
  const int kind = static_cast<unsigned char>(item[0]) % 4;
  bool made;
  if (kind % 2 == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    made = fd >= 0;
    if (made) ::close(fd);
  } else if (kind == 1) {
    made = ::mkdir(path.c_str(), 0755) == 0;
  } else {
    made = ::symlink("no-such-target", path.c_str()) == 0;
  }
  // A dangling link is left out; everything else in the store's own form
  // that matches is listed.
  if (made && kind != 3 && pattern && klovix::isStoreName(name) &&
      klovix::matchesPattern(*pattern, name)) {
    listable.insert(name);
  }
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  const std::vector<std::string_view> items = parts(input);
  const std::optional<std::string> pattern =
      klovix::storeName(items.front(), klovix::Wildcards::Allowed);
  std::set<std::string> listable;
  for (std::size_t i = 1; i < items.size() && i <= 32; ++i) {
    make(scratch.str(), items[i], listable, pattern);
  }

  klovix::FileStore store(scratch.str());
  try {
    const klovix::FileListing listing = store.listing(items.front());
    require(pattern.has_value(), "only a good pattern lists");
    require(listing.entries.size() == listable.size(), "every listable name is listed, once");
    for (const std::string& entry : listing.entries) {
      require(entry.size() == 18, "an entry has 18 characters");
      for (const char c : entry) {
        require(static_cast<unsigned char>(c) >= 32, "an entry holds no control byte");
      }
    }
  } catch (const klovix::Failure& failure) {
    require(!pattern.has_value(), "a good pattern always lists");
    require(failure.code == klovix::ErrorCode::BadFileName ||
                failure.code == klovix::ErrorCode::BadFileNameOrNumber,
            "a bad pattern is a bad name");
  }
  scratch.empty();
  return 0;
}
