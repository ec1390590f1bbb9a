#pragma once

#include <stdlib.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace klovix::fuzzing {

// A broken invariant aborts, which libFuzzer reports as a crash and keeps the
// input that caused it.
inline void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// A private directory under TMPDIR for the files of one fuzzing process,
// removed with everything in it when the process ends normally.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "klovix-fuzz-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp succeeds");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string str() const { return path_.string(); }

  // Every input starts from an empty directory, so nothing one input leaves
  // can change what the next one sees.
  void empty() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      std::filesystem::remove_all(entry.path());
    }
  }

  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  void write(const std::string& name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    require(static_cast<bool>(out), "the scratch file is written");
  }

 private:
  std::filesystem::path path_;
};

// The one scratch directory of the process, made on first use.
inline ScratchDirectory& scratch() {
  static ScratchDirectory directory;
  return directory;
}

// Whether `reread` is what reading back the write form of `value` may give:
// whole numbers below 1e16 are written with all their digits, anything else
// with seven significant digits.
inline bool sameAfterWriteForm(float value, float reread) {
  const double v = value;
  if (v == std::floor(v) && std::fabs(v) < 1e16) return reread == value;
  return std::fabs(static_cast<double>(reread) - v) <= 1e-6 * std::fabs(v) + FLT_TRUE_MIN;
}

}  // namespace klovix::fuzzing
