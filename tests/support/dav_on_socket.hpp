#pragma once

// The class folder's server in memory (fake_dav.hpp) behind a socket of
// its own (scripted_server.hpp), for the client on libcurl and the program
// itself.
#include <mutex>
#include <string>

#include "present/classfolder/dav_listing.hpp"
#include "present/classfolder/server_names.hpp"
#include "support/fake_dav.hpp"
#include "support/scripted_server.hpp"

namespace klovix::testing {

// The server in memory, answering HTTP: the request's path under /class/
// becomes the store name, and the answer's headers what the server would
// send. The fake takes the tagged If header's address as its own; here it
// is the socket's, which the fake is told.
class DavOnSocket {
 public:
  explicit DavOnSocket(FakeDavKind kind)
      : fake(kind), server([this](const Seen& seen) { return reply(seen); }) {
    fake.folderUrl = server.url();
  }

  FakeDav fake;
  ScriptedServer server;

 private:
  Reply reply(const Seen& seen) {
    FolderRequest request;
    request.method = seen.method;
    const std::string segment = seen.path.substr(std::string("/class/").size());
    request.name = storeNameOfSegment(hrefLastPart("/" + segment));
    request.segment = segment;
    request.headers = seen.headers;
    request.body = seen.body;
    const std::lock_guard<std::mutex> hold(mutex_);
    const FolderAnswer got = fake.send(request);
    std::string headers;
    const auto add = [&](const char* name, const std::string& value) {
      if (!value.empty()) headers += std::string(name) + ": " + value + "\r\n";
    };
    add("ETag", got.etag);
    add("Lock-Token", got.lockToken);
    add("DAV", got.dav);
    add("Allow", got.allow);
    add("Location", got.location);
    return answer(static_cast<int>(got.status), got.body, headers);
  }

  std::mutex mutex_;
};

}  // namespace klovix::testing
