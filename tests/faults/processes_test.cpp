#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "console/store/file_store.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// A directory of its own, on a memory file system where there is one, as
// the rounds below synchronise many files.
class ClassDirectory {
 public:
  ClassDirectory() {
    const fs::path parent =
        ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : fs::temp_directory_path();
    std::string pattern = (parent / "klovix-processes-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ClassDirectory() { fs::remove_all(path_); }
  ClassDirectory(const ClassDirectory&) = delete;
  ClassDirectory& operator=(const ClassDirectory&) = delete;

  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  fs::path path_;
};

// Stands in for the headless display; when the scripted keys are used up,
// it tells the parent through `signalFd` and waits there for good, as a
// user who has stopped typing.
class StallingDisplay : public Display {
 public:
  StallingDisplay(HeadlessDisplay& inner, int signalFd) : inner_(inner), signalFd_(signalFd) {}
  void present(const Frame& frame) override { inner_.present(frame); }
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override {
    const WaitResult result = inner_.waitInput(deadline, keys);
    if (result.endStatus) {
      (void)!::write(signalFd_, "w", 1);
      for (;;) ::pause();
    }
    return result;
  }
  TimePoint now() override { return inner_.now(); }
  void bell() override { inner_.bell(); }

 private:
  HeadlessDisplay& inner_;
  int signalFd_;
};

// Runs the program in a child process: `keys` typed, on `directory`. With a
// `stallFd` the child waits for good when the keys are used up; otherwise it
// ends then, with the number of beeps it gave as its exit status. `goFd`,
// when given, holds the child back until a byte arrives on it.
pid_t spawnProgram(const fs::path& directory, const std::string& keys, int stallFd = -1,
                   int goFd = -1) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  char go;
  if (goFd >= 0 && ::read(goFd, &go, 1) != 1) ::_exit(100);
  HeadlessDisplay display;
  HeadlessSpeaker speaker;
  HeadlessPrinterPort printer;
  StallingDisplay stalling(display, stallFd);
  Display& shown = stallFd >= 0 ? static_cast<Display&>(stalling) : display;
  display.type(keys);
  try {
    Console console({shown, display, speaker, BeepVia::TerminalBell, printer, directory.string()});
    Shell shell(console, menuCommands(), 0.0);
    shell.run();
  } catch (const ProgramEnd&) {
  } catch (...) {
    ::_exit(101);
  }
  ::_exit(display.bells());
}

int exitStatusOf(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string records(const std::vector<std::string>& words) {
  std::string bytes;
  for (const std::string& word : words) bytes += "\"" + word + "\"\r\n";
  return bytes;
}

const std::vector<std::string> kWords = {"CAT", "DOG", "EMU", "FOX"};

// Killed while it asks for word k, Make File has left exactly the k - 1
// words accepted before, each whole.
TEST(Processes, AKilledMakeFileLeavesTheWordsAcceptedSoFar) {
  for (std::size_t k = 1; k <= kWords.size(); ++k) {
    ClassDirectory dir;
    dir.write("KLOVIX10.MHZ", "33\r\n");
    const std::vector<std::string> accepted(kWords.begin(), kWords.begin() + (k - 1));
    std::string keys = " 1list\r5\r";
    for (const std::string& word : accepted) keys += word + "\r";
    int stall[2];
    ASSERT_EQ(::pipe(stall), 0);
    const pid_t pid = spawnProgram(dir.path(), keys, stall[1]);
    ::close(stall[1]);
    char waiting = 0;
    ASSERT_EQ(::read(stall[0], &waiting, 1), 1) << "the child ended before word " << k;
    ::close(stall[0]);
    ::kill(pid, SIGKILL);
    exitStatusOf(pid);
    EXPECT_EQ(dir.read("LIST.FIL"), records(accepted)) << "killed at word " << k;
  }
}

// Two programs make the same new list at the same moment: one makes it with
// its own words, the other is shown the name as taken.
TEST(Processes, TwoMakersOfOneListNeverMixTheirWords) {
  const std::vector<std::string> antWords = {"ANT", "APE", "ASP"};
  const std::vector<std::string> batWords = {"BAT", "BEE", "BOA"};
  auto keysFor = [](const std::vector<std::string>& words) {
    std::string keys = " 1same\r3\r";
    for (const std::string& word : words) keys += word + "\r";
    return keys;  // after the warning screen the menu ignores the letters
  };
  for (int round = 0; round < 30; ++round) {
    ClassDirectory dir;
    dir.write("KLOVIX10.MHZ", "33\r\n");
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t ant = spawnProgram(dir.path(), keysFor(antWords), -1, go[0]);
    const pid_t bat = spawnProgram(dir.path(), keysFor(batWords), -1, go[0]);
    ::close(go[0]);
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    const int antBeeps = exitStatusOf(ant);
    const int batBeeps = exitStatusOf(bat);
    // The maker beeps never; the other beeps once, at the warning screen.
    ASSERT_EQ(antBeeps + batBeeps, 1) << "round " << round;
    EXPECT_EQ(dir.read("SAME.FIL"), records(antBeeps == 0 ? antWords : batWords))
        << "round " << round;
  }
}

// Two programs append to one report that ends in an end mark, released
// together, round after round: each record is there, whole.
TEST(Processes, TwoAppendsToOneReportNeverLoseARecord) {
  ClassDirectory dir;
  constexpr int kRounds = 10000;
  int go[2][2];
  int done[2];
  ASSERT_EQ(::pipe(done), 0);
  std::vector<pid_t> appenders;
  for (int who = 0; who < 2; ++who) {
    ASSERT_EQ(::pipe(go[who]), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      // Only the parent may hold the write ends, or no child would see the end.
      ::close(go[who][1]);
      if (who == 1) ::close(go[0][1]);
      ::close(done[0]);
      FileStore files(dir.path().string());
      const std::string list = who == 0 ? "ANT.FIL" : "BAT.FIL";
      char byte;
      while (::read(go[who][0], &byte, 1) == 1) {
        try {
          files.openAppend(1, "KIM.RPT");
          files.writeRecord(1, {"03-14-1994"s, "A "s, 95.0f, 10.0f, 21.0f, 22.0f, 1.0f, list});
          files.close(1);
        } catch (const Failure& failure) {
          ::_exit(static_cast<int>(failure.code));
        }
        if (::write(done[1], "d", 1) != 1) ::_exit(102);
      }
      ::_exit(0);
    }
    appenders.push_back(pid);
    ::close(go[who][0]);
  }
  ::close(done[1]);
  const std::string old = "\"03-14-1994\",\"B \",85,10,20,23,3,\"OLD.FIL\"\r\n";
  const std::string ant = "\"03-14-1994\",\"A \",95,10,21,22,1,\"ANT.FIL\"\r\n";
  const std::string bat = "\"03-14-1994\",\"A \",95,10,21,22,1,\"BAT.FIL\"\r\n";
  int lost = 0;
  for (int round = 0; round < kRounds && lost == 0; ++round) {
    dir.write("KIM.RPT", old + "\x1A");
    ASSERT_EQ(::write(go[0][1], "g", 1), 1);
    ASSERT_EQ(::write(go[1][1], "g", 1), 1);
    char byte;
    ASSERT_EQ(::read(done[0], &byte, 1), 1) << "an appender failed";
    ASSERT_EQ(::read(done[0], &byte, 1), 1) << "an appender failed";
    const std::string report = dir.read("KIM.RPT");
    if (report != old + ant + bat && report != old + bat + ant) {
      ++lost;
      ADD_FAILURE() << "round " << round << ":\n" << report;
    }
  }
  for (int who = 0; who < 2; ++who) ::close(go[who][1]);
  for (const pid_t pid : appenders) EXPECT_EQ(exitStatusOf(pid), 0);
  ::close(done[0]);
}

}  // namespace
}  // namespace klovix
