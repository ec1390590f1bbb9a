/*
 * Sends WebDAV requests with libcurl, using one handle for all requests of a client. Each send
 * clears the handle's options, sets them anew, and collects the response through two callbacks
 * into a local Received. Only a completed transfer is moved into the caller's answer, so a failure
 * leaves that untouched. The login is kept in the client, because clearing the options would lose
 * it.
 */
#include "present/curl/curl_folder_client.hpp"

#include <curl/curl.h>

#include <cstddef>
#include <mutex>
#include <string_view>

namespace klovix {
namespace {

// A class file or listing larger than this is refused.
constexpr std::size_t kAnswerLimit = std::size_t{64} << 20U;
// Bounds the whole transfer, not only the wait for a connection.
constexpr long kTimeoutSeconds = 60;

struct Received {
  std::string body;
  std::string etag;
  bool tooLarge = false;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  if (received.body.size() + bytes > kAnswerLimit) {
    received.tooLarge = true;
    // Returning fewer bytes than were handed over makes libcurl abort the transfer.
    return 0;
  }
  received.body.append(data, bytes);
  return bytes;
}

// Called once for each header line, which has no closing null. Names are compared in lower case,
// so ETag and etag both match; the quotes around the value are kept. When several responses arrive
// for one request, a later etag replaces an earlier one.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  constexpr std::string_view kEtag = "etag:";
  if (line.size() > kEtag.size()) {
    std::string head(line.substr(0, kEtag.size()));
    for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (head == kEtag) {
      line.remove_prefix(kEtag.size());
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
        line.remove_suffix(1);
      received.etag = std::string(line);
    }
  }
  return bytes;
}

class CurlFolderClient final : public FolderClient {
 public:
  explicit CurlFolderClient(std::string folderUrl) : folder_(std::move(folderUrl)) {
    static std::once_flag once;
    // The global set-up must run once before handles are made, however many clients there are.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // May give null; send reports that, since the constructor does not.
    curl_ = curl_easy_init();
  }
  CurlFolderClient(const CurlFolderClient&) = delete;
  CurlFolderClient& operator=(const CurlFolderClient&) = delete;
  ~CurlFolderClient() override {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
  }

  bool send(const std::string& method, const std::string& name,
            const std::vector<std::string>& headers, const std::string& body, FolderAnswer& answer,
            std::string& problem) override {
    if (curl_ == nullptr) {
      problem = "libcurl could not start";
      return false;
    }
    // Removes the previous request's method, body and pointers, while open connections stay
    // available for reuse.
    curl_easy_reset(curl_);
    std::string url = folder_;
    if (!name.empty()) {
      char* escaped = curl_easy_escape(curl_, name.c_str(), static_cast<int>(name.size()));
      if (escaped == nullptr) {
        problem = "out of memory";
        return false;
      }
      // The name is joined on directly, so the folder's address must end in a slash to address a
      // file within it.
      url += escaped;
      curl_free(escaped);
    }
    Received received;
    curl_slist* list = nullptr;
    for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
    // libcurl's own "Expect: 100-continue" only slows small uploads down.
    list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: its 3xx status comes back to the caller as the answer.
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
    if (method == "GET") curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
    if (!body.empty() || method == "PUT" || method == "PROPFIND") {
      // libcurl keeps only a pointer to the body, which must therefore stay unchanged until the
      // transfer ends. This option alone would make the request a POST; the custom method set
      // above replaces the verb.
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
      curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    }
    if (user_.empty()) {
      curl_easy_setopt(curl_, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    } else {
      curl_easy_setopt(curl_, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(curl_, CURLOPT_PASSWORD, password_.c_str());
    }
    // With two methods allowed, libcurl finds out which the server accepts and prefers digest.
    curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, CURLAUTH_BASIC | CURLAUTH_DIGEST);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &received);
    const CURLcode code = curl_easy_perform(curl_);
    // The transfer reads the header list, so it can be freed only now.
    curl_slist_free_all(list);
    // Tested before the code, because the abort from onBody would otherwise be reported as a plain
    // write error.
    if (received.tooLarge) {
      problem = "the class folder's answer is too large";
      return false;
    }
    if (code != CURLE_OK) {
      problem = curl_easy_strerror(code);
      return false;
    }
    // An HTTP error such as 401 or 404 is still an answer: send returns true and the caller must
    // look at the status.
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &answer.status);
    answer.body = std::move(received.body);
    answer.etag = std::move(received.etag);
    return true;
  }

  // Takes effect at the next send; an empty user name brings back the lookup in the netrc file.
  void useLogin(const std::string& user, const std::string& password) override {
    user_ = user;
    password_ = password;
  }

 private:
  std::string folder_;
  CURL* curl_ = nullptr;
  std::string user_;
  std::string password_;
};

}  // namespace

std::unique_ptr<FolderClient> openCurlFolderClient(const std::string& folderUrl) {
  return std::make_unique<CurlFolderClient>(folderUrl);
}

}  // namespace klovix
