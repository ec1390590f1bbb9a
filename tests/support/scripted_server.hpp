#pragma once

// An HTTP/1.1 server of the test's own on a free loopback port, answering
// each request by a function of the test: for clients that must meet what
// real servers do (kept connections, logins, stalled answers).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klovix::testing {

// One request as the server read it.
struct Seen {
  std::string method;
  std::string path;
  std::string authorization;
  std::vector<std::string> headers;  // "Name: value", as they came
  std::string body;
};

// What the server sends back: the bytes, and whether it then goes silent
// with the connection open.
struct Reply {
  std::string bytes;
  bool stall = false;
};

inline Reply answer(int status, const std::string& body, const std::string& headers = "") {
  return {"HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n" + headers + "\r\n" + body};
}

// An HTTP/1.1 server on a free loopback port, answering each request of a
// kept-open connection through `handle`, one thread a connection.
class ScriptedServer {
 public:
  explicit ScriptedServer(std::function<Reply(const Seen&)> handle) : handle_(std::move(handle)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptAll(); });
  }
  ~ScriptedServer() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
  }
  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/class/"; }
  int connections() const { return accepted_; }
  int mostAtOnce() const { return mostAtOnce_; }
  std::vector<Seen> seen() {
    const std::lock_guard<std::mutex> hold(mutex_);
    return seen_;
  }
  // Waits until `count` connections are open at once, or a long while.
  void awaitTogether(int count) {
    std::unique_lock<std::mutex> hold(mutex_);
    changed_.wait_for(hold, std::chrono::seconds(10), [&] { return open_ >= count; });
  }

 private:
  void acceptAll() {
    for (;;) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      ++accepted_;
      connections_.emplace_back([this, client] { serve(client); });
    }
  }

  // Reads up to the end of the headers, and a body of Content-Length.
  static bool readRequest(int client, std::string& buffer, Seen& seen) {
    std::size_t end = 0;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      char chunk[4096];
      const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::string head = buffer.substr(0, end);
    seen.method = head.substr(0, head.find(' '));
    seen.path =
        head.substr(head.find(' ') + 1, head.find(' ', head.find(' ') + 1) - head.find(' ') - 1);
    std::size_t bodyLength = 0;
    for (std::size_t at = head.find("\r\n"); at != std::string::npos;
         at = head.find("\r\n", at + 2)) {
      const std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
      if (line.starts_with("Content-Length: ")) bodyLength = std::stoul(line.substr(16));
      if (line.starts_with("Authorization: ")) seen.authorization = line.substr(15);
      seen.headers.push_back(line);
    }
    while (buffer.size() < end + 4 + bodyLength) {
      char chunk[4096];
      const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
      if (got <= 0) return false;
      buffer.append(chunk, static_cast<std::size_t>(got));
    }
    seen.body = buffer.substr(end + 4, bodyLength);
    buffer.erase(0, end + 4 + bodyLength);
    return true;
  }

  void serve(int client) {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      mostAtOnce_ = std::max(mostAtOnce_.load(), ++open_);
    }
    changed_.notify_all();
    std::string buffer;
    Seen seen;
    while (!stopping_ && readRequest(client, buffer, seen)) {
      {
        const std::lock_guard<std::mutex> hold(mutex_);
        seen_.push_back(seen);
      }
      const Reply reply = handle_(seen);
      (void)!::send(client, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
      // A stalled answer: silent until the client gives up.
      if (reply.stall) {
        char byte = 0;
        while (::recv(client, &byte, 1, 0) > 0) {
        }
        break;
      }
      seen = Seen{};
    }
    ::close(client);
    const std::lock_guard<std::mutex> hold(mutex_);
    --open_;
  }

  std::function<Reply(const Seen&)> handle_;
  int listener_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> accepted_ = 0;
  std::atomic<int> mostAtOnce_ = 0;
  int open_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Seen> seen_;
};

}  // namespace klovix::testing
