/*
 * Runs the program in a detached tmux server of its own and lets a test send it keys, read its
 * screen and learn how it ended. Everything lives in one temporary directory: the work directory,
 * the socket, the settings, the start script and the file that receives the exit status. The
 * constructor writes these files before it starts tmux, because the server and the script read
 * them at once. Later operations are tmux commands sent over the same socket. The waits poll and
 * test their condition before the deadline, so even a zero timeout looks once.
 */
#include "tmux_session.hpp"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "process.hpp"

namespace klovix::e2e {
namespace {

constexpr std::chrono::milliseconds kPollInterval{10};
// The name can be fixed because each session has its own server, reached through its own socket.
constexpr const char* kSession = "klovix";

// Nothing but the quote itself is special inside single quotes, so each one closes the string,
// adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

void writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// An empty optional means the file could not be opened, which keeps a missing file apart from an
// empty one.
std::optional<std::string> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The parent pid and command name from /proc/PID/stat ("pid (comm) state ppid ...").
std::optional<std::pair<pid_t, std::string>> parentAndName(pid_t pid) {
  const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // A process may end between the listing of /proc and this read, so a missing file is an ordinary
  // result.
  if (!stat) return std::nullopt;
  const auto open = stat->find('(');
  // The command name may itself hold spaces or parentheses, so it runs from the first '(' to the
  // last ')'.
  const auto close = stat->rfind(')');
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  // Skips the ')' and the space after it, so that the state letter is read first and the parent
  // pid next.
  std::istringstream rest(stat->substr(close + 2));
  char state = 0;
  pid_t ppid = 0;
  rest >> state >> ppid;
  return std::make_pair(ppid, stat->substr(open + 1, close - open - 1));
}

std::optional<pid_t> childNamed(pid_t parent, std::string_view name) {
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return std::nullopt;
  std::optional<pid_t> found;
  while (dirent* entry = readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    // Entries of /proc that are not wholly a number, such as "self" or "meminfo", are not
    // processes.
    if (*end != '\0' || pid <= 0) continue;
    const auto info = parentAndName(static_cast<pid_t>(pid));
    // The scan goes on after a match, so with several matching children the last one listed is
    // returned.
    if (info && info->first == parent && info->second == name) found = static_cast<pid_t>(pid);
  }
  closedir(proc);
  return found;
}

// File bytes as a C++ literal would write them, so that a stray CR or a
// missing LF shows in a failure message.
std::string visibleBytes(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      // The test is on the unsigned byte, since a plain char of 0x80 or more may be negative. Byte
      // 0x1B comes out as \x1B.
      out += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + '"';
}

// The session's own settings, then the test's, a later entry replacing an
// earlier one of the same name.
std::vector<std::string> programEnvironment(const std::vector<std::string>& defaults,
                                            const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  for (const auto* list : {&defaults, &overrides}) {
    for (const std::string& entry : *list) {
      // The name keeps its '=', so that LANG= does not also remove an entry such as LANGUAGE=en.
      const std::string name = entry.substr(0, entry.find('=') + 1);
      std::erase_if(merged, [&](const std::string& e) { return e.starts_with(name); });
      merged.push_back(entry);
    }
  }
  return merged;
}

}  // namespace

bool TmuxSession::available() { return onPath("tmux"); }

std::string TmuxSession::programPath() { return KLOVIX_BINARY; }

TmuxSession::TmuxSession(SessionOptions options)
    : options_(std::move(options)), cols_(options_.cols), rows_(options_.rows) {
  // mkdtemp replaces the X's in place, so it needs a string it may write to, and the result is the
  // real directory name.
  std::string dirTemplate = (std::filesystem::temp_directory_path() / "klovix-e2e-XXXXXX").string();
  if (mkdtemp(dirTemplate.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  baseDir_ = dirTemplate;
  // The program gets a subdirectory, so the socket, settings and status file never appear among
  // its own files.
  workDir_ = baseDir_ / "work";
  std::filesystem::create_directory(workDir_);
  socket_ = baseDir_ / "tmux.sock";
  statusFile_ = baseDir_ / "exit-status";
  for (const WorkFile& file : options_.files) writeFile(workDir_ / file.name, file.content);

  // With the status line off the pane gets every row of the window; otherwise the captured screen
  // would be a row short of rows_.
  writeFile(baseDir_ / "tmux.conf",
            "set -g status off\n"
            "set -g remain-on-exit on\n"
            "set -g history-limit 0\n"
            "set -g default-terminal " +
                options_.term + "\n");
  // A test's own command line goes into the script unquoted, as shell text, so it can set
  // variables and redirect output. Only the default path is quoted here.
  const std::string command =
      options_.commandLine.empty() ? shellQuote(programPath()) : options_.commandLine;
  // The shell stays as the program's parent to record its exit status, which
  // tmux alone does not tell apart from a death by signal. It then keeps the
  // pane alive, since tmux marks a dead pane's screen and hides its cursor.
  writeFile(baseDir_ / "run.sh", "TERM=" + shellQuote(options_.term) + "; export TERM\n" + "cd " +
                                     shellQuote(workDir_.string()) + " || exit 99\n" + command +
                                     "\n" + "echo $? > " + shellQuote(statusFile_.string()) + "\n" +
                                     "exec sleep 86400\n");
  const std::vector<std::string> defaults = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8",
                                             "KLOVIX_DISPLAY=terminal", "KLOVIX_SOUND=none",
                                             "KLOVIX_PRINTER=file:" + printerFile().string()};
  // Started with -d, the session needs no terminal around the test, and the size comes from -x and
  // -y instead.
  std::vector<std::string> args = {"new-session", "-d", "-s", kSession};
  args.insert(args.end(), {"-x", std::to_string(cols_), "-y", std::to_string(rows_)});
  for (const std::string& entry : programEnvironment(defaults, options_.environment)) {
    args.insert(args.end(), {"-e", entry});
  }
  // The exec makes the script's shell the pane's own process. programPid relies on this, as it
  // looks for the program among the direct children of the pane's pid.
  args.push_back("exec sh " + shellQuote((baseDir_ / "run.sh").string()));
  tmux(args);
}

TmuxSession::~TmuxSession() {
  // The server goes first, so that the program is not left running in a directory that is being
  // removed. The error code overload keeps a failed removal from throwing out of the destructor.
  tmux({"kill-server"});
  std::error_code ignored;
  std::filesystem::remove_all(baseDir_, ignored);
}

// -S and -f keep the commands apart from any tmux the developer is running. Only standard output
// is returned and the exit status is dropped, so a command that fails shows up merely as missing
// text.
std::string TmuxSession::tmux(std::vector<std::string> args) {
  std::vector<std::string> argv = {"tmux",           "-u", "-S",
                                   socket_.string(), "-f", (baseDir_ / "tmux.conf").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProcess(argv, {"LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TMUX="}).out;
}

std::optional<std::string> TmuxSession::readWorkFile(std::string_view name) const {
  return readFile(workDir_ / name);
}

::testing::AssertionResult TmuxSession::waitForFileContent(const std::filesystem::path& path,
                                                           std::string_view expected,
                                                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto content = readFile(path);
    // A missing file is not equal to any expected text, not even to an empty one.
    if (content == expected) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure()
             << path.filename().string() << " holds "
             << (content ? visibleBytes(*content) : std::string("nothing (it is missing)"))
             << ", not " << visibleBytes(expected);
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

// The pipe carries only what the pane prints from now on, so call this before the output that
// matters. The file is appended to, not replaced.
void TmuxSession::copyOutputTo(const std::filesystem::path& path) {
  tmux({"pipe-pane", "-t", kSession, "cat >> " + shellQuote(path.string())});
}

TerminalScreen TmuxSession::capture() {
  return TerminalScreen::fromCapture(tmux({"capture-pane", "-p", "-e", "-N", "-t", kSession}),
                                     rows_, cols_);
}

::testing::AssertionResult TmuxSession::waitUntil(
    const std::function<bool(const TerminalScreen&)>& ready, std::string_view what,
    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The screen that was tested is kept, so a failure message shows exactly what the condition
    // refused and not a later state.
    TerminalScreen screen = capture();
    if (ready(screen)) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure() << "timed out waiting for " << what << "; the screen:\n"
                                           << screen.dump();
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

::testing::AssertionResult TmuxSession::waitForText(int row, int col, std::string_view text,
                                                    std::chrono::milliseconds timeout) {
  const std::string wanted(text);
  std::ostringstream what;
  what << '"' << wanted << "\" at row " << row << ", column " << col;
  return waitUntil(
      [&](const TerminalScreen& s) {
        // The length is counted in bytes but text() takes cells, so the wanted text has to be
        // ASCII: a three-byte character would ask for three cells.
        return s.text(row, col, static_cast<int>(wanted.size())) == wanted;
      },
      what.str(), timeout);
}

// Each entry may be a tmux key name, such as "F2", "Enter" or "C-c"; text to be typed as it stands
// belongs in typeText.
void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"send-keys", "-t", kSession};
  args.insert(args.end(), keys.begin(), keys.end());
  tmux(args);
}

void TmuxSession::typeText(std::string_view text) {
  // With -l tmux looks up no key names, so "Enter" would arrive as five letters.
  tmux({"send-keys", "-t", kSession, "-l", std::string(text)});
}

void TmuxSession::resize(int cols, int rows) {
  tmux({"resize-window", "-t", kSession, "-x", std::to_string(cols), "-y", std::to_string(rows)});
  // capture() parses with these sizes, so they must follow the window or later screens would be
  // cut or padded wrongly.
  cols_ = cols;
  rows_ = rows;
}

std::optional<int> TmuxSession::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The shell creates the file before echo fills it, so it can be seen empty for a moment. Only
    // the closing newline shows that the number is complete.
    if (const auto text = readFile(statusFile_); text && !text->empty() && text->back() == '\n') {
      // The shell reports a death by signal as 128 plus its number, so SIGTERM (15) is read here
      // as 143.
      return std::stoi(*text);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

std::optional<pid_t> TmuxSession::programPid(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Linux keeps only the first 15 characters of a command name in /proc, so a longer file name
  // would never match uncut.
  const std::string name = std::filesystem::path(programPath()).filename().string().substr(0, 15);
  for (;;) {
    const std::string panePid = paneFormat("#{pane_pid}");
    if (!panePid.empty()) {
      // The script's shell may not have started the program yet, so finding no child means another
      // try until the deadline.
      if (const auto pid = childNamed(static_cast<pid_t>(std::stol(panePid)), name)) return pid;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(kPollInterval);
  }
}

// Asks tmux to expand one of its format strings, such as "#{pane_pid}". The line end that tmux
// adds is taken off so that callers can compare the bare value.
std::string TmuxSession::paneFormat(std::string_view format) {
  std::string out = tmux({"display-message", "-p", "-t", kSession, std::string(format)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

::testing::AssertionResult TmuxSession::waitForPaneFormat(std::string_view format,
                                                          std::string_view expected,
                                                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string got = paneFormat(format);
    if (got == expected) return ::testing::AssertionSuccess();
    if (std::chrono::steady_clock::now() >= deadline) {
      return ::testing::AssertionFailure()
             << format << " stayed \"" << got << "\", not \"" << expected << '"';
    }
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace klovix::e2e
