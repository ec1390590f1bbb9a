#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "console/console.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"
#include "shell/shell.hpp"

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

// Runs `command` on the headless console over `dir` with `keys` typed, until
// the keys run out (at a page prompt, for a long listing); false when the
// command ended before that.
inline bool runUntilKeysRunOut(const std::string& dir, std::string_view keys, Command command) {
  HeadlessPrinterPort printer;
  HeadlessSpeaker speaker;
  HeadlessDisplay display;
  Console console({display, display, speaker, BeepVia::TerminalBell, printer, dir});
  Shell shell(console, {}, 0.0);
  display.type(keys);
  try {
    command(shell);
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

}  // namespace klovix
