#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace klovix {

// A private copy of a class folder on this computer: a directory that only
// its user can enter, inside a per-user parent in the temporary directory,
// named with the process's id. A small watcher process removes it when the
// program ends in any way, a signal or SIGKILL included; a copy whose program
// and watcher are both gone is removed by the next run.
class ClassCopy {
 public:
  // The copy, or nullptr with the reason in `problem`.
  static std::unique_ptr<ClassCopy> make(std::string& problem);
  ~ClassCopy();
  ClassCopy(const ClassCopy&) = delete;
  ClassCopy& operator=(const ClassCopy&) = delete;

  // The class's files: the directory the command runs in.
  const std::filesystem::path& files() const { return files_; }
  // A directory for the files the write-back reads from the server.
  const std::filesystem::path& scratch() const { return scratch_; }

  // The per-user parent of the copies in `temporary`.
  static std::filesystem::path parentIn(const std::filesystem::path& temporary);

 private:
  ClassCopy() = default;
  std::filesystem::path root_;
  std::filesystem::path files_;
  std::filesystem::path scratch_;
  int watcherPipe_ = -1;
  pid_t watcher_ = -1;
};

}  // namespace klovix
