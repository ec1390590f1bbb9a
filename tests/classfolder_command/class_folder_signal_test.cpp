// The program itself on a class folder: its changes go through the module
// to a server on a socket, and a signal while it reads the folder leaves no
// copy of the class behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "classfolder_command/class_copy.hpp"
#include "console/temp_directory.hpp"
#include "support/dav_on_socket.hpp"
#include "support/scripted_server.hpp"

namespace klovix {
namespace {

using testing::answer;
using testing::DavOnSocket;
using testing::FakeDavKind;
using testing::Reply;
using testing::ScriptedServer;
using testing::Seen;
using testing::TempDirectory;

// Whether `condition` holds within ten seconds, looked at every 10 ms.
template <typename Condition>
bool within10s(Condition condition) {
  // 1000 looks with 10 ms between them make the ten seconds; the look after the loop covers a
  // condition that came true during the last sleep.
  for (int i = 0; i < 1000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

// Lists two reports, sends ANN.RPT whole, and for anything else promises 1000 bytes but sends the
// four of "part". The program is thus held in the middle of reading BEN.RPT, with ANN.RPT already
// in its copy.
Reply folderWithAStalledFile(const Seen& seen) {
  if (seen.method == "PROPFIND") {
    return answer(207,
                  "<D:multistatus xmlns:D=\"DAV:\">"
                  "<D:response><D:href>/class/ANN.RPT</D:href></D:response>"
                  "<D:response><D:href>/class/BEN.RPT</D:href></D:response></D:multistatus>");
  }
  if (seen.path == "/class/ANN.RPT") return answer(200, "\"03-14-1994\",\"A \",80,10\r\n");
  return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npart", true};
}

TEST(ClassFolderProgram, ItsChangesReachTheServerBeforeItSaysSo) {
  // The server belongs to the test's process and the program runs in a child, so `dav.fake` can be
  // looked at directly once the child has ended.
  DavOnSocket dav({FakeDavKind::Locks::LockNull, false, FakeDavKind::Etags::Weak});
  dav.fake.files = {{"KIM.RPT", ""},
                    {"KIM.WRD", "\"03-01-1994\",\"10:00:00\",\"WEEK1.FIL\",\"CAT\",3\r\n"}};
  const TempDirectory temp;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    ::setenv("TMPDIR", temp.str().c_str(), 1);
    ::setenv("HOME", temp.str().c_str(), 1);
    ::dup2(ends[1], 1);
    ::close(ends[0]);
    ::execl(KLOVIX_BINARY, KLOVIX_BINARY, "practice", "kim", "kp", "--class",
            dav.server.url().c_str(), static_cast<char*>(nullptr));
    // Reached only if `execl` failed; the status 127 then fails the check for 0 below.
    std::_Exit(127);
  }
  ::close(ends[1]);
  // The output is read to its end before the wait, so the child cannot block on a full pipe while
  // the parent waits for it.
  std::string said;
  char byte = 0;
  while (::read(ends[0], &byte, 1) == 1) said += byte;
  ::close(ends[0]);
  int status = 0;
  ::waitpid(program, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(said, "KP.FIL: 1 word from the last test of KIM\n");
  EXPECT_EQ(dav.fake.files["KP.FIL"], "\"CAT\"\r\n");
  EXPECT_TRUE(dav.fake.violations.empty());
}

TEST(ClassFolderProgram, ItsCopyGoesWithItOnEverySignal) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    ScriptedServer server(folderWithAStalledFile);
    const TempDirectory temp;
    const pid_t program = ::fork();
    if (program == 0) {
      ::setenv("TMPDIR", temp.str().c_str(), 1);
      ::setenv("HOME", temp.str().c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      // Keeps the program's messages out of the test's output and its input away from the
      // terminal.
      for (const int standard : {0, 1, 2}) ::dup2(null, standard);
      ::execl(KLOVIX_BINARY, KLOVIX_BINARY, "class", "--class", server.url().c_str(),
              static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    const std::filesystem::path parent = ClassCopy::parentIn(temp.path());
    const auto copyHoldsAnn = [&] {
      // With an error code the iterator is simply empty while the parent does not exist yet;
      // without one it would throw during the first looks.
      std::error_code error;
      for (const auto& copy : std::filesystem::directory_iterator(parent, error))
        if (std::filesystem::exists(copy.path() / "files" / "ANN.RPT")) return true;
      return false;
    };
    // The signal is sent only once a file of the class is on disk, or there would be nothing to
    // prove removed.
    ASSERT_TRUE(within10s(copyHoldsAnn)) << strsignal(signal);
    ::kill(program, signal);
    int status = 0;
    ::waitpid(program, &status, 0);
    // The program must die of the signal itself, so that whoever started it can tell; a normal
    // exit with an error status is not enough.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << strsignal(signal);
    // Waited for, because the copy may be removed a little after the program has ended. The parent
    // directory itself stays.
    EXPECT_TRUE(within10s([&] { return std::filesystem::is_empty(parent); })) << strsignal(signal);
  }
}

}  // namespace
}  // namespace klovix
