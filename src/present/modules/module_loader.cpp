/*
 * Backends in shared libraries are looked up in a list of directories, opened with dlopen on first
 * use and asked for symbols by name. entry() takes the path from find() and keeps the handle in
 * loaded_, so later calls go straight to dlsym. Problems come back as text, and remember() and
 * takeProblems() queue such lines under the same mutex.
 */
#include "present/modules/module_loader.hpp"

#include <dlfcn.h>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace klovix {

std::vector<std::filesystem::path> BackendModules::besideProgram(std::string_view relativeDir) {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path dir = program.parent_path();
  // lexically_normal works on the text alone: /usr/bin with ../lib/klovix gives /usr/lib/klovix.
  return {dir, (dir / relativeDir).lexically_normal()};
}

std::filesystem::path BackendModules::find(std::string_view file, std::string& problem) const {
  std::string looked;
  for (const std::filesystem::path& dir : dirs_) {
    std::error_code error;
    std::filesystem::path candidate = dir / file;
    // The overload with an error code makes an unreadable directory count as a miss instead of
    // throwing.
    if (std::filesystem::is_regular_file(candidate, error)) return candidate;
    looked += (looked.empty() ? "" : " or ") + dir.string();
  }
  problem = std::string(file) + " is not installed (looked in " +
            (looked.empty() ? std::string("no directory") : looked) + ")";
  return {};
}

void* BackendModules::entry(std::string_view file, const char* symbol, std::string& problem) {
  const std::lock_guard lock(mutex_);
  auto it = loaded_.find(file);
  if (it == loaded_.end()) {
    const std::filesystem::path path = find(file, problem);
    if (path.empty()) return nullptr;
    // RTLD_NOW: a library the module lacks shows here, not at some later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      problem = "cannot load " + path.string() + ": " + (why ? why : "unknown reason");
      return nullptr;
    }
    // Only a successful load is stored, so after a failure the next call searches and tries again.
    it = loaded_.emplace(std::string(file), handle).first;
  }
  void* found = dlsym(it->second, symbol);
  if (found == nullptr) problem = std::string(file) + " has no " + symbol;
  return found;
}

void BackendModules::remember(std::string problem) {
  if (problem.empty()) return;
  const std::lock_guard lock(mutex_);
  if (std::find(problems_.begin(), problems_.end(), problem) == problems_.end())
    problems_.push_back(std::move(problem));
}

std::vector<std::string> BackendModules::takeProblems() {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> fresh(problems_.begin() + static_cast<std::ptrdiff_t>(problemsTaken_),
                                 problems_.end());
  // Lines already taken stay in problems_ so that remember() still recognises a repeat; only this
  // index moves on.
  problemsTaken_ = problems_.size();
  return fresh;
}

}  // namespace klovix
