#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace klovix {

// A temporary directory holding one file of `lines` copies of a line made by
// `line(i)`, removed again at exit.
class BenchDirectory {
 public:
  template <typename LineOf>
  BenchDirectory(const std::string& fileName, int lines, LineOf line) {
    std::string pattern = (std::filesystem::temp_directory_path() / "klovix-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    std::ofstream out(path_ / fileName, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << line(i);
  }
  ~BenchDirectory() { std::filesystem::remove_all(path_); }
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;

  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace klovix
