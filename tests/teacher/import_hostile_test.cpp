#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/temp_directory.hpp"
#include "support/word_list_scenario.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

namespace fs = std::filesystem;
using testing::TempDirectory;
using testing::wordListBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A number of /proc/self/status in KiB (VmHWM, VmSize).
long statusKiB(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

struct ChildEnd {
  int status = -1;  // the exit status, or -1 when a signal ended it
  int signal = 0;
  std::string err;
  long peakGrowthKiB = 0;
};

// Runs `klovix ARGS...` on `dir` in a child process with standard input from
// the read end of the pipe `input` (when given; the child closes its write
// end, so that it sees the end once the parent closes its own), its address space held to what it
// has now and 48 MiB more, and measures how far its peak memory grew. `started` is called in the
// parent with the child's pid once it runs.
ChildEnd importInChild(const TempDirectory& dir, std::vector<std::string> args,
                       const int* input = nullptr, const std::function<void(pid_t)>& started = {},
                       const std::vector<int>& ignored = {}) {
  int report[2];
  if (::pipe(report) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    if (input) {
      ::dup2(input[0], 0);
      ::close(input[1]);
    }
    for (const int signal : ignored) std::signal(signal, SIG_IGN);
    // The peak so far is the test program's; count from here.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKiB("VmHWM");
    if (!kAddressSanitizer) {
      const rlim_t room = static_cast<rlim_t>(statusKiB("VmSize") + 48 * 1024) * 1024;
      const rlimit limit{room, room};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    std::ostringstream out, err;
    TeacherContext context{.directory = dir.str(),
                           .out = out,
                           .err = err,
                           .style = {},
                           .makePrinter = {},
                           .printerProblem = {},
                           .openOnDesktop = {}};
    std::vector<std::string_view> views(args.begin(), args.end());
    const int status = runTeacherCommand(views, context);
    const std::string said = std::to_string(statusKiB("VmHWM") - before) + "\n" + err.str();
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(status);
  }
  ::close(report[1]);
  if (started) started(pid);
  std::string said;
  char block[4096];
  for (ssize_t n; (n = ::read(report[0], block, sizeof block)) > 0;) said.append(block, n);
  ::close(report[0]);
  int wait = 0;
  ::waitpid(pid, &wait, 0);
  ChildEnd end;
  if (WIFEXITED(wait)) end.status = WEXITSTATUS(wait);
  if (WIFSIGNALED(wait)) end.signal = WTERMSIG(wait);
  if (const auto line = said.find('\n'); line != std::string::npos) {
    end.peakGrowthKiB = std::stol(said.substr(0, line));
    end.err = said.substr(line + 1);
  }
  return end;
}

std::vector<std::string> entriesOf(const TempDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Texts a careless or hostile source gives the import: each ends as the
// table says, with one message, nothing left in the directory but what was
// there and the list, and memory that does not grow with the text.
TEST(ImportHostileTest, HugeAndEndlessTextsStopAtTheirLimitInLittleMemory) {
  struct Case {
    const char* what;
    std::function<std::string(const TempDirectory&)> make;  // the text's path
    std::vector<std::string> options;
    int status;
    std::string message;  // PATH stands for the path
    std::vector<std::string> left;
  } const cases[] = {
      {"a sparse gigabyte without a line end",
       [](const TempDirectory& dir) {
         const fs::path path = dir.path() / "sparse.txt";
         std::ofstream(path).close();
         fs::resize_file(path, 1ULL << 30);
         return path.string();
       },
       {},
       1,
       "klovix import: PATH looks like a binary file, not text; save it as text or .docx\n",
       {"sparse.txt"}},
      {"a sparse gigabyte named as UTF-8",
       [](const TempDirectory& dir) {
         const fs::path path = dir.path() / "sparse.txt";
         std::ofstream(path).close();
         fs::resize_file(path, 1ULL << 30);
         return path.string();
       },
       {"--encoding=utf-8"},
       1,
       "klovix import: PATH goes on past 64 MiB, more than a list is made from; nothing imported\n",
       {"sparse.txt"}},
      {"/dev/zero named as UTF-16LE",
       [](const TempDirectory&) { return std::string("/dev/zero"); },
       {"--encoding=utf-16le"},
       1,
       "klovix import: PATH goes on past 64 MiB, more than a list is made from; nothing imported\n",
       {}},
      {"a million and one words",
       [](const TempDirectory& dir) {
         std::string text;
         for (int i = 0; i < 1000001; ++i) text += "a\n";
         dir.write("many.txt", text);
         return (dir.path() / "many.txt").string();
       },
       {},
       1,
       "klovix import: PATH has more than 1000000 words, more than a list is made of; nothing "
       "imported\n",
       {"many.txt"}},
      {"a line of 8 MB between two words",
       [](const TempDirectory& dir) {
         dir.write("long.txt", "cat\n" + std::string(8 << 20, 'x') + "\ndog\n");
         return (dir.path() / "long.txt").string();
       },
       {},
       0,
       "PATH:2: longer than 1024 bytes\n",
       {"WEEK1.FIL", "long.txt"}},
      {"a directory",
       [](const TempDirectory& dir) { return dir.str(); },
       {},
       1,
       "klovix import: cannot read PATH: Is a directory\n",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    const std::string path = c.make(dir);
    std::vector<std::string> args = {"import"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {path, "week1"});
    const ChildEnd end = importInChild(dir, args);
    EXPECT_EQ(end.status, c.status);
    std::string message = c.message;
    message.replace(message.find("PATH"), 4, path);
    EXPECT_EQ(end.err, message);
    EXPECT_EQ(entriesOf(dir), c.left);
    EXPECT_LT(end.peakGrowthKiB, 32 * 1024);
  }
}

// Waits until the import has made its temporary file.
bool temporaryAppears(const TempDirectory& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      if (e.path().filename().string().rfind(".KLOVIX-", 0) == 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// An import interrupted half-way, reading a slow standard input: the old
// list stays, and the caught signals leave no temporary file. SIGKILL
// cannot be caught; the next import removes what it left.
TEST(ImportHostileTest, AnInterruptedImportLeavesNothingBehind) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    TempDirectory dir;
    dir.write("WEEK1.FIL", wordListBytes({"OLD"}));
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const ChildEnd end =
        importInChild(dir, {"import", "--replace", "-", "week1"}, input, [&](pid_t pid) {
          ::close(input[0]);
          std::string words;
          for (int i = 0; i < 50000; ++i) words += "word" + std::to_string(i) + "\n";
          (void)!::write(input[1], words.data(), words.size());
          if (temporaryAppears(dir)) ::kill(pid, signal);
        });
    ::close(input[1]);
    EXPECT_EQ(end.signal, signal);
    EXPECT_EQ(end.err, "");
    EXPECT_EQ(dir.read("WEEK1.FIL"), wordListBytes({"OLD"}));
    const std::vector<std::string> left = entriesOf(dir);
    if (signal != SIGKILL) {
      EXPECT_EQ(left, std::vector<std::string>{"WEEK1.FIL"});
      continue;
    }
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind(".KLOVIX-", 0), 0u);
    dir.write("new.txt", "new\n");
    EXPECT_EQ(
        importInChild(dir, {"import", "--replace", (dir.path() / "new.txt").string(), "week1"})
            .status,
        0);
    EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"WEEK1.FIL", "new.txt"}));
    EXPECT_EQ(dir.read("WEEK1.FIL"), wordListBytes({"NEW"}));
  }
}

// A hang-up ignored from the start, as under nohup, stays ignored: the
// import goes on and makes its list.
TEST(ImportHostileTest, AnIgnoredHangUpLetsTheImportFinish) {
  TempDirectory dir;
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  const ChildEnd end = importInChild(dir, {"import", "-", "week1"}, input,
                                     [&](pid_t pid) {
                                       ::close(input[0]);
                                       (void)!::write(input[1], "cat\n", 4);
                                       if (temporaryAppears(dir)) ::kill(pid, SIGHUP);
                                       (void)!::write(input[1], "dog\n", 4);
                                       ::close(input[1]);
                                     },
                                     {SIGHUP});
  EXPECT_EQ(end.signal, 0);
  EXPECT_EQ(end.status, 0) << end.err;
  EXPECT_EQ(dir.read("WEEK1.FIL"), wordListBytes({"CAT", "DOG"}));
  EXPECT_EQ(entriesOf(dir), std::vector<std::string>{"WEEK1.FIL"});
}

}  // namespace
}  // namespace klovix
