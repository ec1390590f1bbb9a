#include "classfiles/class_directory.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "console/store/file_listing.hpp"
#include "console/store/file_names.hpp"
#include "console/store/store_errors.hpp"

namespace klovix {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isRegularFile(int dirFd, const char* name) {
  struct stat info {};
  return ::fstatat(dirFd, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::vector<std::string> classFiles(const std::string& directory, FileKind kind) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) failWithErrno(errno);
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) failWithErrno(errno);
      break;
    }
    const std::string_view name = entry->d_name;
    if (!isStoreName(name) || !matchesPattern(patternOf(kind), name)) continue;
    if (isRegularFile(::dirfd(dir.get()), entry->d_name)) names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace klovix
