/*
 * Drives the libcurl client of the class folder over real loopback sockets and checks what reaches
 * the server, what lands on disk and how failures are reported. Most tests give ScriptedServer a
 * handler that answers each request, open a client on its URL, send requests and then read the
 * answers beside the server's own record. The certificate test starts an openssl process instead
 * and changes environment variables, which the whole test program shares. Connections and login
 * state belong to a client, so tests about reuse keep one client for several requests.
 */
#include "present/curl/curl_folder_client.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/temp_directory.hpp"
#include "support/scripted_server.hpp"

namespace klovix {
namespace {

using testing::answer;
using testing::Reply;
using testing::ScriptedServer;
using testing::Seen;
using testing::TempDirectory;

FolderRequest get(const std::string& name, const std::filesystem::path& to = {}) {
  FolderRequest request;
  request.method = "GET";
  request.name = name;
  request.download = to;
  return request;
}

std::string contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CurlFolderClient, FilesGoToDiskUnderTheirServerNamesOnOneKeptConnection) {
  ScriptedServer server([](const Seen& seen) {
    if (seen.path == "/class/MISSING.RPT") return answer(404, "<h1>gone</h1>");
    return answer(200, "records of " + seen.path, "ETag: \"e1\"\r\n");
  });
  const TempDirectory dir;
  const auto client = openCurlFolderClient(server.url(), 10);
  // The same target is written five times and must end up holding one answer, so a download
  // replaces the file and does not append to it.
  for (int i = 0; i < 5; ++i) {
    // Byte 0x82 is é in the DOS code pages 437 and 850; as UTF-8 it is C3 A9, which gives the
    // JOS%C3%A9.RPT checked below.
    const FolderAnswer got = client->send(get("JOS\x82.RPT", dir.path() / "JOS.RPT"));
    EXPECT_EQ(got.status, 200) << got.problem;
    EXPECT_EQ(got.etag, "\"e1\"");
    EXPECT_EQ(got.body, "");
  }
  EXPECT_EQ(contents(dir.path() / "JOS.RPT"), "records of /class/JOS%C3%A9.RPT");
  // A name the server keeps in its own form is asked for in that form.
  FolderRequest oneByte = get("JOS\x82.RPT", dir.path() / "OLD.RPT");
  // segment goes out as it stands: the percent sign is not encoded again into %25, and name is not
  // used for the path.
  oneByte.segment = "JOS%82.RPT";
  EXPECT_EQ(client->send(oneByte).status, 200);
  EXPECT_EQ(contents(dir.path() / "OLD.RPT"), "records of /class/JOS%82.RPT");
  // An answer that is no file stays in memory, and no file is made of it.
  const FolderAnswer missing = client->send(get("MISSING.RPT", dir.path() / "MISSING.RPT"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "<h1>gone</h1>");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "MISSING.RPT"));
  // Five downloads, the one by segment and the 404 make seven requests, all on one connection.
  EXPECT_EQ(server.connections(), 1);
}

TEST(CurlFolderClient, AFileThatDoesNotFitOnTheDiskIsAProblemOfThisComputer) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const TempDirectory dir;
  // Mounted over the temporary directory, so that the download below meets a file system of 64
  // KiB.
  if (::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // One MiB, sixteen times what the mount can hold.
  ScriptedServer server([](const Seen&) { return answer(200, std::string(1 << 20, 'x')); });
  // The answer is kept in a variable so that the unmount comes before the checks and before dir
  // ends. MNT_DETACH takes the mount out of the tree even if something on it is still open.
  const FolderAnswer got =
      openCurlFolderClient(server.url(), 10)->send(get("BIG.RPT", dir.path() / "BIG.RPT"));
  ::umount2(dir.path().c_str(), MNT_DETACH);
  EXPECT_EQ(got.trouble, Trouble::LocalFile);
  EXPECT_NE(got.problem.find("No space left on device"), std::string::npos) << got.problem;
}

TEST(CurlFolderClient, ARedirectIsAnAnswerNotFollowed) {
  ScriptedServer server(
      [](const Seen&) { return answer(301, "", "Location: http://127.0.0.1:1/elsewhere/\r\n"); });
  const auto client = openCurlFolderClient(server.url(), 10);
  const FolderAnswer got = client->send(get("ANN.RPT"));
  // A client that followed the redirect would go to port 1 and could not report this 301.
  EXPECT_EQ(got.status, 301);
  EXPECT_EQ(got.location, "http://127.0.0.1:1/elsewhere/");
  EXPECT_EQ(server.seen().size(), 1U);
}

TEST(CurlFolderClient, TheLoginGoesWithEveryRequestOnceTheServerAskedForIt) {
  // "u:p" in Base64.
  ScriptedServer server([](const Seen& seen) {
    if (seen.authorization != "Basic dTpw")
      return answer(401, "", "WWW-Authenticate: Basic realm=\"class\"\r\n");
    return answer(200, "ok");
  });
  const auto client = openCurlFolderClient(server.url(), 10);
  client->useLogin("u", "p");
  // Setting the login is not enough to count as sent; that takes a request that carried it.
  EXPECT_FALSE(client->loginSent());
  for (int i = 0; i < 5; ++i) EXPECT_EQ(client->send(get("ANN.RPT")).status, 200);
  int refused = 0;
  for (const Seen& seen : server.seen()) refused += seen.authorization.empty() ? 1 : 0;
  EXPECT_EQ(refused, 1);
  // The first request goes out bare, gets 401 and is repeated with the login; the other four carry
  // it from the start, so 5 + 1 = 6.
  EXPECT_EQ(server.seen().size(), 6U);
  EXPECT_TRUE(client->loginSent());
}

TEST(CurlFolderClient, ADigestLoginIsAnsweredOnceAndThenSentWithEveryRequest) {
  ScriptedServer server([](const Seen& seen) {
    // Just the start of the header is compared, not the digest itself: the test is about how often
    // the server has to ask.
    if (!seen.authorization.starts_with("Digest username=\"u\""))
      return answer(401, "",
                    "WWW-Authenticate: Digest realm=\"class\", nonce=\"n1\", qop=\"auth\"\r\n");
    return answer(200, "ok");
  });
  const auto client = openCurlFolderClient(server.url(), 10);
  client->useLogin("u", "p");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(client->send(get("ANN.RPT")).status, 200);
  int refused = 0;
  for (const Seen& seen : server.seen()) refused += seen.authorization.empty() ? 1 : 0;
  EXPECT_EQ(refused, 1);
}

TEST(CurlFolderClient, AStalledAnswerEndsAtItsDeadlineAsNoAnswer) {
  ScriptedServer server([](const Seen&) {
    // The head promises 100 bytes and 10 follow, so the answer stays incomplete.
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", true};
  });
  const TempDirectory dir;
  const auto client = openCurlFolderClient(server.url(), 1);
  const FolderAnswer got = client->send(get("ANN.RPT", dir.path() / "ANN.RPT"));
  EXPECT_EQ(got.trouble, Trouble::NoAnswer);
  // The 200 line did arrive, but a status is not reported for an answer that was cut short.
  EXPECT_EQ(got.status, 0);
  EXPECT_NE(got.problem, "");
}

TEST(CurlFolderClient, SeveralFilesAreFetchedAtOnce) {
  // The handler needs the server that is built from it, so it captures this pointer by reference.
  // It is set before the client exists, and so before a request can run the handler.
  ScriptedServer* serving = nullptr;
  ScriptedServer server([&serving](const Seen& seen) {
    // Each answer waits until a second connection is open, which only a
    // client that asks for several at once opens.
    serving->awaitTogether(2);
    return answer(200, seen.path);
  });
  serving = &server;
  const TempDirectory dir;
  std::vector<FolderRequest> requests;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "S" + std::to_string(i) + ".RPT";
    requests.push_back(get(name, dir.path() / name));
  }
  const auto client = openCurlFolderClient(server.url(), 20);
  const std::vector<FolderAnswer> answers = client->sendAll(requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(answers[i].status, 200) << answers[i].problem;
    // Each answer is the path asked for, so bodies written to the wrong file would show.
    EXPECT_EQ(contents(requests[i].download), "/class/" + requests[i].name);
  }
  // Twelve requests must overlap, yet without opening a connection for each.
  EXPECT_GE(server.mostAtOnce(), 2);
  EXPECT_LE(server.mostAtOnce(), 6);
}

// OpenSSL's test server with a certificate of its own, which no system
// trusts, on a free loopback port.
class TlsServer {
 public:
  explicit TlsServer(const std::filesystem::path& dir) : cert_(dir / "school-ca.pem") {
    // The address stands in subjectAltName because the client checks the host in the URL against
    // it; without it the certificate would fail even when trusted. -nodes leaves the key
    // unencrypted, so the server starts without asking for a passphrase.
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout " +
        (dir / "key.pem").string() + " -out " + cert_.string() + " 2>/dev/null";
    made_ = std::system(make.c_str()) == 0;
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left 0, so bind() picks a free one and getsockname() reads it back. The probe is
    // then closed to let openssl bind the same port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    ::close(probe);
    // These strings are built before the fork, leaving the child nothing to do but exec.
    const std::string accept = "127.0.0.1:" + std::to_string(port_);
    const std::string key = (dir / "key.pem").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("openssl", "openssl", "s_server", "-quiet", "-www", "-accept", accept.c_str(),
               "-cert", cert_.c_str(), "-key", key.c_str(), static_cast<char*>(nullptr));
      // Reached when exec fails. Without it the child would run on as a second copy of the test
      // program; _Exit also skips the exit handlers inherited from the parent.
      std::_Exit(127);
    }
    // Ready once it takes a connection.
    for (int i = 0; i < 500 && !accepts(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~TlsServer() {
    // pid_ is -1 after a failed fork, and kill() with -1 would signal every process this user may
    // signal. The wait collects the child, so no zombie is left.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // A copy would stop and wait for the same process a second time.
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  bool made() const { return made_; }
  std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/class/"; }
  const std::filesystem::path& certificate() const { return cert_; }

 private:
  // True once something listens on the port. The constructor asks up to 500 times, 10 ms apart, so
  // it waits about five seconds at most.
  bool accepts() const {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    const bool connected =
        ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return connected;
  }

  std::filesystem::path cert_;
  bool made_ = false;
  int port_ = 0;
  pid_t pid_ = -1;
};

// Takes a variable out of the environment while it lives.
class WithoutVariable {
 public:
  explicit WithoutVariable(const char* name) : name_(name) {
    // Copied into a string, because the pointer from getenv() may not survive the unsetenv() that
    // follows.
    if (const char* value = std::getenv(name)) saved_ = value;
    ::unsetenv(name);
  }
  ~WithoutVariable() {
    // A variable that was not set before has nothing to restore and stays as the test left it.
    if (saved_) ::setenv(name_, saved_->c_str(), 1);
  }
  WithoutVariable(const WithoutVariable&) = delete;
  WithoutVariable& operator=(const WithoutVariable&) = delete;

 private:
  // Not copied, so the name must outlive this object; the string literals used here do.
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(CurlFolderClient, ASchoolsOwnCertificateIsTrustedThroughTheEnvironmentAndNamedWithout) {
  // Both are cleared first, or a setting of the machine could decide the result. They come back
  // when the test ends, even if an assertion leaves it early.
  const WithoutVariable bundle("CURL_CA_BUNDLE");
  const WithoutVariable file("SSL_CERT_FILE");
  const TempDirectory dir;
  const TlsServer server(dir.path());
  ASSERT_TRUE(server.made());
  const FolderAnswer untrusted = openCurlFolderClient(server.url(), 10)->send(get("ANN.RPT"));
  EXPECT_EQ(untrusted.trouble, Trouble::Certificate) << untrusted.problem;
  // One variable at a time, with a new client opened after it is set, so each is shown to be
  // enough by itself.
  for (const char* variable : {"SSL_CERT_FILE", "CURL_CA_BUNDLE"}) {
    ::setenv(variable, server.certificate().c_str(), 1);
    const FolderAnswer trusted = openCurlFolderClient(server.url(), 10)->send(get("ANN.RPT"));
    ::unsetenv(variable);
    EXPECT_EQ(trusted.trouble, Trouble::None) << variable << ": " << trusted.problem;
    EXPECT_EQ(trusted.status, 200) << variable;
  }
}

}  // namespace
}  // namespace klovix
