#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_screen.hpp"

namespace klovix::e2e {

// Generous, so that a loaded machine does not fail a test; every wait polls
// and returns as soon as its condition holds.
constexpr std::chrono::seconds kDefaultTimeout{20};

// A file put into the working directory before the program starts.
struct WorkFile {
  std::string name;
  std::string content;
};

struct SessionOptions {
  int cols = 80;
  int rows = 25;
  std::string term = "tmux-256color";
  // The shell command line that runs the program, in the working directory.
  // The default runs the built program with the pane as its terminal.
  std::string commandLine;
  // "NAME=value" entries for the program's environment. They override the
  // session's own settings, which keep sound and printouts off the machine's
  // devices: KLOVIX_SOUND=none and KLOVIX_PRINTER=file:printerFile().
  std::vector<std::string> environment;
  std::vector<WorkFile> files;
};

// The built program running in a pane of a private tmux server, in a fresh
// temporary working directory. The destructor stops the server and removes
// the directory.
class TmuxSession {
 public:
  explicit TmuxSession(SessionOptions options = {});
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;
  ~TmuxSession();

  // Whether tmux can be run at all (tests skip without it).
  static bool available();
  // The path of the built program.
  static std::string programPath();

  // The program's current directory.
  const std::filesystem::path& workDir() const { return workDir_; }
  // Where the program's printouts go, outside the working directory.
  std::filesystem::path printerFile() const { return baseDir_ / "printer.out"; }
  // The content of a file in the working directory, or none if it is missing.
  std::optional<std::string> readWorkFile(std::string_view name) const;
  // Polls until the file holds exactly `expected`; the failure shows what it
  // held last.
  ::testing::AssertionResult waitForFileContent(
      const std::filesystem::path& path, std::string_view expected,
      std::chrono::milliseconds timeout = kDefaultTimeout);

  TerminalScreen capture();
  // Polls the screen until `ready` holds; the failure carries the last screen.
  ::testing::AssertionResult waitUntil(const std::function<bool(const TerminalScreen&)>& ready,
                                       std::string_view what,
                                       std::chrono::milliseconds timeout = kDefaultTimeout);
  ::testing::AssertionResult waitForText(int row, int col, std::string_view text,
                                         std::chrono::milliseconds timeout = kDefaultTimeout);

  // Keys by tmux name ("Enter", "Escape", "C-c", "Left", "F1", "x", ...).
  void sendKeys(const std::vector<std::string>& keys);
  // Characters typed literally, UTF-8 included.
  void typeText(std::string_view text);
  void resize(int cols, int rows);

  // The program's exit status once the pane's command has finished (128 +
  // signal number for a signal), or none within the timeout.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout = kDefaultTimeout);
  // The process id of the program (a child of the pane's shell).
  std::optional<pid_t> programPid(std::chrono::milliseconds timeout = kDefaultTimeout);
  // A tmux format expanded for the pane, e.g. "#{alternate_on}".
  std::string paneFormat(std::string_view format);
  // Polls until the format expands to `expected`: tmux reads the program's
  // last output a moment after the program may have ended.
  ::testing::AssertionResult waitForPaneFormat(std::string_view format, std::string_view expected,
                                               std::chrono::milliseconds timeout = kDefaultTimeout);
  // From now on, every byte the program writes to the terminal is appended
  // to `path` as well.
  void copyOutputTo(const std::filesystem::path& path);
  // Whether the terminal's own state came back: main screen, visible cursor.
  ::testing::AssertionResult waitForRestoredTerminal() {
    return waitForPaneFormat("#{alternate_on} #{cursor_flag}", "0 1");
  }

 private:
  std::string tmux(std::vector<std::string> args);

  SessionOptions options_;
  std::filesystem::path baseDir_;
  std::filesystem::path workDir_;
  std::filesystem::path socket_;
  std::filesystem::path statusFile_;
  int cols_;
  int rows_;
};

}  // namespace klovix::e2e
