#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// One request to the class folder's server.
struct FolderRequest {
  std::string method;
  std::string name;  // a store name in the code page; empty for the folder itself
  // The name's path segment when the server has its own (see ListedFile);
  // else the name's (serverSegment).
  std::string segment;
  std::vector<std::string> headers;
  std::string body;
  // When set, the body is this file, read as it is sent.
  std::filesystem::path upload;
  // When set, a 2xx answer's body is written to this file as it arrives,
  // never held whole; any other answer's body stays in FolderAnswer::body.
  std::filesystem::path download;
};

// Why no answer came.
enum class Trouble {
  None,
  NoAnswer,     // no connection, a broken or late answer
  Certificate,  // the server's certificate is not trusted
  TooLarge,     // an answer held in memory beyond its limit
  LocalFile,    // the file to send or to write could not be used
};

// One answer of the class folder's server.
struct FolderAnswer {
  long status = 0;
  std::string body;  // up to a limit, when not downloaded to a file
  std::string etag;
  std::string lockToken;  // the Lock-Token header, with its angle brackets
  std::string location;
  std::string dav;  // the DAV header: the classes the server speaks
  std::string allow;
  std::string lastModified;
  std::string contentLength;
  std::string authenticate;  // the WWW-Authenticate header of a 401
  Trouble trouble = Trouble::None;
  std::string problem;  // what went wrong, when there is trouble
};

// Requests to a WebDAV class folder. Made by the klovix-dav module (on
// libcurl), so that only a teacher's command given --class loads it. Every
// request has a deadline for its whole answer; none follows a redirect.
class FolderClient {
 public:
  FolderClient() = default;
  FolderClient(const FolderClient&) = delete;
  FolderClient& operator=(const FolderClient&) = delete;
  virtual ~FolderClient() = default;

  // Sends one request and waits for its answer (or its trouble).
  virtual FolderAnswer send(const FolderRequest& request) = 0;

  // Sends the requests, several at a time, and gives their answers in the
  // same order. The default sends them one after another.
  virtual std::vector<FolderAnswer> sendAll(std::span<const FolderRequest> requests) {
    std::vector<FolderAnswer> answers;
    answers.reserve(requests.size());
    for (const FolderRequest& request : requests) answers.push_back(send(request));
    return answers;
  }

  // The login to send from now on (asked on the terminal after the server
  // wanted one that ~/.netrc did not have).
  virtual void useLogin(const std::string& user, const std::string& password) = 0;

  // Whether a login has gone to the server (from ~/.netrc or useLogin).
  virtual bool loginSent() const = 0;
};

inline constexpr std::string_view kDavModule = "klovix-dav.so";
// extern "C" FolderClient* klovixOpenClassFolder(const char* folderUrl, long
// deadlineSeconds): the caller owns the client.
inline constexpr const char* kOpenFolderEntry = "klovixOpenClassFolder";

}  // namespace klovix
