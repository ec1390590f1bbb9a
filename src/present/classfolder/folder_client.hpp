#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// One answer of the class folder's server.
struct FolderAnswer {
  long status = 0;
  std::string body;
  std::string etag;
};

// Requests to a WebDAV class folder. Made by the klovix-dav module (on
// libcurl), so that only a teacher's command given --class loads it.
class FolderClient {
 public:
  FolderClient() = default;
  FolderClient(const FolderClient&) = delete;
  FolderClient& operator=(const FolderClient&) = delete;
  virtual ~FolderClient() = default;

  // Sends `method` to the file `name` of the folder (the folder itself when
  // empty). False, with the reason in `problem`, when no answer came or the
  // answer was larger than a class file may be.
  virtual bool send(const std::string& method, const std::string& name,
                    const std::vector<std::string>& headers, const std::string& body,
                    FolderAnswer& answer, std::string& problem) = 0;

  // The login to send from now on (asked on the terminal after the server
  // wanted one that ~/.netrc did not have).
  virtual void useLogin(const std::string& user, const std::string& password) = 0;
};

inline constexpr std::string_view kDavModule = "klovix-dav.so";
// extern "C" FolderClient* klovixOpenClassFolder(const char* folderUrl): the
// caller owns the client.
inline constexpr const char* kOpenFolderEntry = "klovixOpenClassFolder";

}  // namespace klovix
