#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/command_list.hpp"
#include "support/fake_word_hasher.hpp"
#include "support/scenario.hpp"
#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::Scenario;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process for which the class settings file is there
// but unreadable, and gives back what the body said. Root reads any file, so
// where the tests run as root the child becomes nobody, in a class directory
// that everyone may write (a student's account on a shared drive, say).
std::string withUnreadableSettings(const fs::path& dir, const std::function<std::string()>& body) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string said;
    const bool dropped =
        ::chmod(dir.c_str(), 0777) == 0 && ::chmod((dir / "KLOVIX.CLS").c_str(), 0) == 0 &&
        (::geteuid() != 0 ||
         (::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0));
    if (!dropped) {
      said = "skip: cannot make the settings unreadable";
    } else if (::access((dir / "KLOVIX.CLS").c_str(), R_OK) == 0 ||
               ::access(dir.c_str(), W_OK | X_OK) != 0) {
      said = "skip: the settings stay readable, or the directory is closed";
    } else {
      said = body();
    }
    const char* at = said.data();
    for (std::size_t left = said.size(); left > 0;) {
      const ssize_t n = ::write(pipeFds[1], at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod((dir / "KLOVIX.CLS").c_str(), 0644);
  return said;
}

const std::string kSettings =
    "\"ROSTER\",\"ON\"\r\n\"LIST\",\"WEEK1.FIL\"\r\n" + testing::fakeWordSettings("owl7");

// A teacher's command on a class whose settings cannot be read changes
// nothing: written over, the file would lose the word and the list.
struct CommandCase {
  std::vector<std::string_view> args;
  const char* said;  // in the error line
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  for (std::string_view arg : c.args) *os << arg << ' ';
}

class UnreadableSettingsCommand : public testing::TeacherCommandTest,
                                  public ::testing::WithParamInterface<CommandCase> {
 protected:
  UnreadableSettingsCommand() { wordHasher_ = &hasher_; }
  testing::FakeWordHasher hasher_;
};

TEST_P(UnreadableSettingsCommand, FailsSayingSoAndLeavesTheFileAsItWas) {
  dir_.write("WEEK1.FIL", "\"CAT\"\r\n");
  dir_.write("WEEK2.FIL", "\"DOG\"\r\n");
  dir_.write("KLOVIX.CLS", kSettings);
  const CommandCase& c = GetParam();
  const std::string said = withUnreadableSettings(dir_.path(), [&] {
    secrets_ = {"owl7"};
    const int status = run(c.args);
    return std::to_string(status) + " " + err();
  });
  if (said.starts_with("skip")) GTEST_SKIP() << said;
  EXPECT_TRUE(said.starts_with("1 ")) << said;
  EXPECT_NE(said.find(c.said), std::string::npos) << said;
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), kSettings);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UnreadableSettingsCommand,
    ::testing::Values(CommandCase{{"roster", "--off"}, "cannot change KLOVIX.CLS"},
                      CommandCase{{"roster"}, "cannot read KLOVIX.CLS"},
                      CommandCase{{"assign", "WEEK2"}, "cannot change KLOVIX.CLS"},
                      CommandCase{{"assign", "--none"}, "cannot change KLOVIX.CLS"},
                      CommandCase{{"teacher-word", "--clear"}, "cannot change KLOVIX.CLS"}));

// The menu's keys that the teacher's word closes stay closed when the
// settings that may hold it cannot be read.
class UnreadableSettingsMenu : public Scenario {};

TEST_F(UnreadableSettingsMenu, DeleteFileStaysClosed) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  writeFile("WEEK1.FIL", "\"CAT\"\r\n");
  writeFile("KLOVIX.CLS", kSettings);
  testing::FakeWordHasher hasher;
  wordHasher = &hasher;
  const std::string said = withUnreadableSettings(dir_, [&] {
    display.type(" 4");
    run(menuCommands());
    return row(12) + "|" + row(13);
  });
  if (said.starts_with("skip")) GTEST_SKIP() << said;
  EXPECT_NE(said.find("The teacher's word cannot be checked here"), std::string::npos) << said;
  EXPECT_NE(said.find("KLOVIX.CLS cannot be read"), std::string::npos) << said;
  EXPECT_TRUE(exists("WEEK1.FIL"));
}

}  // namespace
}  // namespace klovix
