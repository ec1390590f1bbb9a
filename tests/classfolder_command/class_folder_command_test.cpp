/*
 * Runs teacher commands through `runOnClassFolder` against an in-memory `FakeDav` and checks the
 * exit status, the text on the two streams and the files left on the server. The fixture points
 * TMPDIR at a directory of its own, so a copy of the class left behind by a run can be counted.
 * Tests of signals fork, because the program under test has to die while the test lives on to look
 * at what remains. The last two tests drive `ClassCopy` directly, without a server.
 */
#include "classfolder_command/class_folder_command.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "classfolder_command/class_copy.hpp"
#include "console/temp_directory.hpp"
#include "support/fake_dav.hpp"

namespace klovix {
namespace {

using testing::FakeDav;
using testing::FakeDavKind;
using testing::TempDirectory;

// The test's server handed to the command, which owns its client.
class ForwardingClient final : public FolderClient {
 public:
  // `loginSent` is fixed here and does not follow `useLogin`, so a test can choose whether a login
  // went out without having to supply one.
  ForwardingClient(FakeDav& to, bool loginSent) : to_(to), loginSent_(loginSent) {}
  FolderAnswer send(const FolderRequest& request) override { return to_.send(request); }
  void useLogin(const std::string& user, const std::string& password) override {
    to_.useLogin(user, password);
  }
  bool loginSent() const override { return loginSent_; }

 private:
  // The command destroys its client when it is done, so the server is held by reference: it
  // belongs to the test, which looks at its files afterwards.
  FakeDav& to_;
  bool loginSent_;
};

// One missed word, CAT. It is why `practice kim kp` below makes a KP.FIL holding just CAT and
// speaks of 1 word.
const std::string kKimLog = "\"03-01-1994\",\"10:00:00\",\"WEEK1.FIL\",\"CAT\",3\r\n";

// A class folder with KIM's report and word log on a server of the test's
// kind, and the temporary directory of the copies.
class ClassFolderCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied into a string before `setenv`, which may invalidate the pointer `getenv`
    // gave. A variable that was unset and one that was empty both become "" here, and `TearDown`
    // unsets both.
    saved_ = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", temp_.str().c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", saved_.c_str(), 1);
  }

  // Can be called several times on one server, as a teacher would give one command after another.
  // Each call needs `server` only until it returns.
  int run(FakeDav& server, std::vector<std::string_view> args,
          const std::string& url = "http://fake.example/class", bool loginSent = false) {
    // Emptied first, so that a test that runs several commands sees the text of the latest alone.
    out_.str("");
    err_.str("");
    // `insert` leaves a name that is already there as it is, so a second run does not undo what
    // the first one changed on the server.
    server.files.insert({"KIM.RPT", ""});
    server.files.insert({"KIM.WRD", kKimLog});
    TeacherContext context{.out = out_,
                           .err = err_,
                           .style = {},
                           .makePrinter = {},
                           .printerProblem = {},
                           .openOnDesktop = {}};
    const OpenFolderClient open = [&](const std::string& address, std::string&) {
      EXPECT_EQ(address, url + "/");
      return std::unique_ptr<FolderClient>(new ForwardingClient(server, loginSent));
    };
    return runOnClassFolder(url, args, context, open);
  }

  // The copies left in the per-user folder of the temporary directory.
  int copiesLeft() const {
    // A parent that was never made counts as no copies; the iterator would throw on a directory
    // that does not exist.
    const std::filesystem::path parent = ClassCopy::parentIn(temp_.path());
    if (!std::filesystem::exists(parent)) return 0;
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(parent),
                                          std::filesystem::directory_iterator()));
  }

  TempDirectory temp_;
  std::string saved_;
  std::ostringstream out_;
  std::ostringstream err_;
};

// The first kind gives locks and only weak etags; the second gives strong etags but no locks.
// Writing is expected to work on the first and to be refused on the second.
const FakeDavKind kApache = {FakeDavKind::Locks::LockNull, false, FakeDavKind::Etags::Weak};
const FakeDavKind kNoSafeWay = {FakeDavKind::Locks::None, false, FakeDavKind::Etags::Strong};

TEST_F(ClassFolderCommand, ChangesReachTheServerBeforeTheCommandSaysSo) {
  struct Case {
    std::vector<std::string_view> args;
    const char* file;  // on the server after the command; empty when gone
    const char* says;
  };
  // The order matters, since all the cases run on one server: `--keep` makes WORDLOG.ON and
  // `--stop` must later find it there to take it away.
  const Case cases[] = {
      {{"words", "--keep"}, "WORDLOG.ON", "Missed words are kept from the next test on"},
      {{"practice", "kim", "kp"}, "KP.FIL", "KP.FIL: 1 word from the last test of KIM\n"},
      {{"words", "--stop"}, "", "Missed words are no longer kept"},
  };
  FakeDav server(kApache);
  for (const Case& c : cases) {
    EXPECT_EQ(run(server, c.args), 0) << err_.str();
    EXPECT_NE(out_.str().find(c.says), std::string::npos) << out_.str();
    EXPECT_EQ(err_.str(), "");
    // A case with an empty name has no file to look for; that WORDLOG.ON is gone is checked after
    // the loop.
    if (*c.file != '\0') {
      EXPECT_TRUE(server.files.contains(c.file)) << c.file;
    }
  }
  EXPECT_FALSE(server.files.contains("WORDLOG.ON"));
  EXPECT_EQ(server.files["KP.FIL"], "\"CAT\"\r\n");
  EXPECT_TRUE(server.violations.empty());
  EXPECT_EQ(copiesLeft(), 0);
}

// The empty output counts as much as the missing KP.FIL: the success message of `practice` must
// not appear when the write back was refused.
TEST_F(ClassFolderCommand, WhereTheServerOffersNoSafeWayNothingChangesAndNothingIsClaimed) {
  FakeDav server(kNoSafeWay);
  EXPECT_EQ(run(server, {"practice", "kim", "kp"}), 1);
  EXPECT_EQ(out_.str(), "");
  EXPECT_EQ(err_.str(),
            "klovix: the class folder offers no locks and ignores conditional writes: turn on "
            "WebDAV locks (see the README); nothing is changed there\n");
  EXPECT_FALSE(server.files.contains("KP.FIL"));
  EXPECT_EQ(copiesLeft(), 0);
}

TEST_F(ClassFolderCommand, ARefusedOrRedirectedRequestIsNamedAsSuch) {
  struct Case {
    const char* method;
    long status;  // 0: no answer, for a certificate not trusted
    const char* says;
  };
  const Case cases[] = {
      {"PROPFIND", 0,
       "klovix: the class folder fake.example/class: its certificate is not trusted: self-signed "
       "(set SSL_CERT_FILE to the school's CA)\n"},
      {"PUT", 403, "klovix: the class folder refused to save KP.FIL: 403 Forbidden\n"},
      {"PUT", 207, "with a multi-status (207)"},
      {"PROPFIND", 302,
       "klovix: the class folder fake.example/class answered the request to list its files "
       "with a redirect to https://new.example/class/; give --class the address it names\n"},
  };
  for (const Case& c : cases) {
    FakeDav server(kApache);
    // Returning nothing lets the server answer as usual, so a case disturbs one method alone.
    // Names that begin with a dot are let through too, so that a failing PUT strikes the save of
    // KP.FIL itself.
    server.fault = [&](const FolderRequest& request) -> std::optional<FolderAnswer> {
      if (request.method != c.method || request.name.starts_with('.')) return std::nullopt;
      FolderAnswer answer;
      answer.status = c.status;
      // Set for every case, though only the redirect's message is expected to name it.
      answer.location = "https://new.example/class/";
      if (c.status == 0) {
        answer.trouble = Trouble::Certificate;
        answer.problem = "self-signed";
      }
      return answer;
    };
    EXPECT_EQ(run(server, {"practice", "kim", "kp"}), 1);
    EXPECT_EQ(out_.str(), "");
    EXPECT_NE(err_.str().find(c.says), std::string::npos) << err_.str();
    EXPECT_FALSE(server.files.contains("KP.FIL"));
  }
}

// The same letter é is the one byte 82 in the name on the server and the two UTF-8 bytes c3 a9 in
// the typed argument. The command has to match the two and write to the name that exists, not make
// a second file beside it.
TEST_F(ClassFolderCommand, AFileOfTheOlderOneByteNameIsChangedWhereItIs) {
  FakeDav server(kApache);
  server.files["LIST\x82.FIL"] = "\"OLD\"\r\n";
  server.oneByteNames.insert("LIST\x82.FIL");
  temp_.write("words.txt", "new\n");
  const std::string words = (temp_.path() / "words.txt").string();
  EXPECT_EQ(run(server, {"import", "--replace", words, "list\xc3\xa9"}), 0) << err_.str();
  EXPECT_EQ(server.files["LIST\x82.FIL"], "\"NEW\"\r\n");
  EXPECT_TRUE(server.violations.empty());
}

// `run` puts only KIM's files on the server, so ANN has no report, and both commands must fail
// without naming the temporary copy they work on.
TEST_F(ClassFolderCommand, MessagesSayTheClassFolderForTheDirectory) {
  FakeDav server(kApache);
  EXPECT_EQ(run(server, {"student", "ann"}), 1);
  EXPECT_EQ(err_.str(),
            "klovix student: no report ANN.RPT in the class folder (klovix class lists the "
            "students)\n");
  EXPECT_EQ(run(server, {"practice", "ann", "ap"}), 1);
  EXPECT_NE(err_.str().find("in the class folder"), std::string::npos);
}

TEST_F(ClassFolderCommand, ALoginOverPlainHttpToAnotherComputerIsWarnedOfOnce) {
  struct Case {
    const char* url;
    bool loginSent;
    bool warned;
  };
  const Case cases[] = {
      {"http://fake.example/class", true, true},   {"http://fake.example/class", false, false},
      {"https://fake.example/class", true, false}, {"http://127.0.0.1:8080/class", true, false},
      {"http://[::1]/class", true, false},
  };
  for (const Case& c : cases) {
    FakeDav server(kApache);
    EXPECT_EQ(run(server, {"class"}, c.url, c.loginSent), 0) << err_.str();
    const std::string warning =
        "klovix: warning: the login for fake.example/class goes over plain http://, readable on "
        "the way (https:// keeps it secret)\n";
    // The whole of the error text is compared, so a warning given twice fails as well as one left
    // out.
    EXPECT_EQ(err_.str(), c.warned ? warning : "") << c.url;
  }
}

TEST_F(ClassFolderCommand, ASignalDuringTheWriteBackWaitsForTheChangeUnderWay) {
  // The server lives in a child process that the signal ends; what it was
  // asked comes back through a pipe, a line a request.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t program = ::fork();
  if (program == 0) {
    ::close(ends[0]);
    FakeDav server({FakeDavKind::Locks::EmptyFile, false, FakeDavKind::Etags::None});
    server.after = [&](FakeDav&, const FolderRequest& request) {
      // The line goes into the pipe before the signal is raised, so the parent learns of the LOCK
      // even if the signal ends the process at once.
      const std::string line = request.method + " " + request.name + "\n";
      (void)!::write(ends[1], line.data(), line.size());
      // Raised when KP.FIL has been locked but not yet written, the moment at which dying would
      // leave the lock behind.
      if (request.method == "LOCK" && request.name == "KP.FIL") ::kill(::getpid(), SIGINT);
    };
    run(server, {"practice", "kim", "kp"});
    // Reached only if the signal did not end the process, which the parent then sees as a normal
    // exit. `_Exit` also keeps the child from going on with the other tests.
    std::_Exit(0);
  }
  ::close(ends[1]);
  // Reading ends when no process holds the write end any more, so the parent closes its own first
  // and the child's goes at its death.
  std::string asked;
  char byte = 0;
  while (::read(ends[0], &byte, 1) == 1) asked += byte;
  ::close(ends[0]);
  int status = 0;
  ::waitpid(program, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
  // Four requests must follow the LOCK that raised the signal, in this order and with nothing
  // between them, ending with the lock given back.
  EXPECT_NE(asked.find("LOCK KP.FIL\nGET KP.FIL\nPUT KP.FIL\nGET KP.FIL\nUNLOCK KP.FIL\n"),
            std::string::npos)
      << asked;
}

TEST(ClassCopyPlace, IsPrivateAndRemovesCopiesWhoseProgramIsGone) {
  TempDirectory temp;
  ::setenv("TMPDIR", temp.str().c_str(), 1);
  const std::filesystem::path parent = ClassCopy::parentIn(temp.path());
  std::filesystem::create_directory(parent);
  // Set outright because the rights of a new directory depend on the umask, and `make` refuses a
  // parent that others may enter.
  std::filesystem::permissions(parent, std::filesystem::perms::owner_all);
  // A child that has ended and been waited for gives a process id that no longer runs, which
  // stands for a program that died and left its copy.
  const pid_t gone = ::fork();
  if (gone == 0) std::_Exit(0);
  ::waitpid(gone, nullptr, 0);
  const std::filesystem::path left = parent / ("class-" + std::to_string(gone) + "-abcdef");
  // Carries this test's own process id, so it looks like the copy of a program still at work.
  const std::filesystem::path alive = parent / ("class-" + std::to_string(::getpid()) + "-ghijkl");
  std::filesystem::create_directories(left / "files");
  std::filesystem::create_directories(alive);
  std::string problem;
  {
    // Making a copy also clears away those whose program is gone. The block ends the copy's life,
    // after which the parent must hold nothing but `alive`.
    const std::unique_ptr<ClassCopy> copy = ClassCopy::make(problem);
    ASSERT_TRUE(copy) << problem;
    struct stat status {};
    ASSERT_EQ(::stat(copy->files().parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700U);
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(alive));
  }
  std::filesystem::remove_all(alive);
  EXPECT_TRUE(std::filesystem::is_empty(parent));
  // A parent that others may enter is not used.
  std::filesystem::permissions(parent, std::filesystem::perms::group_exec,
                               std::filesystem::perm_options::add);
  EXPECT_FALSE(ClassCopy::make(problem));
  EXPECT_NE(problem.find("is not a private directory"), std::string::npos);
  ::unsetenv("TMPDIR");
}

// SIGKILL cannot be caught, so the removal cannot rest on a handler in the program that dies.
TEST(ClassCopyPlace, GoesWithTheProgramOnEverySignal) {
  TempDirectory temp;
  ::setenv("TMPDIR", temp.str().c_str(), 1);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const pid_t program = ::fork();
    if (program == 0) {
      std::string problem;
      const std::unique_ptr<ClassCopy> copy = ClassCopy::make(problem);
      // If no copy was made, the line is empty and the parent's `ASSERT_FALSE` stops the test.
      const std::string root = copy ? copy->files().parent_path().string() + "\n" : "\n";
      (void)!::write(ends[1], root.data(), root.size());
      for (;;) ::pause();
    }
    ::close(ends[1]);
    std::string root;
    // Reading stops at the newline, not at the end of the pipe: the child waits in `pause` with
    // its end still open, so the end would not come.
    char byte = 0;
    while (::read(ends[0], &byte, 1) == 1 && byte != '\n') root += byte;
    ::close(ends[0]);
    ASSERT_FALSE(root.empty());
    EXPECT_TRUE(std::filesystem::exists(root));
    ::kill(program, signal);
    ::waitpid(program, nullptr, 0);
    // The watcher removes it once it sees the program gone.
    for (int i = 0; i < 1000 && std::filesystem::exists(root); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(std::filesystem::exists(root)) << strsignal(signal);
  }
  ::unsetenv("TMPDIR");
}

}  // namespace
}  // namespace klovix
