/*
 * Runs HTTP requests against one folder address over a libcurl multi handle, several at a time,
 * and turns each outcome into a FolderAnswer. sendAll begins transfers through start and
 * configure; libcurl calls onHeader, onBody and onUpload while curl_multi_perform runs; finish
 * then closes files, sorts out failures and puts the handle in idle_ for reuse. The callbacks find
 * their state through the Transfer pointer set in configure. What a 401 teaches about the login is
 * kept in auth_ for later requests. A client serves one thread at a time, as its calls share
 * idle_, auth_ and the multi handle.
 */
#include "present/curl/curl_folder_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "present/classfolder/server_names.hpp"

namespace klovix {
namespace {

// An answer held in memory (a listing, an error page) larger than this is
// refused; files go to disk and have no such limit.
constexpr std::size_t kMemoryLimit = std::size_t{8} << 20U;
constexpr long kConnectSeconds = 10;
constexpr long kParallel = 6;

// The state of one transfer while it runs.
struct Transfer {
  CURL* curl = nullptr;
  const FolderRequest* request = nullptr;
  FolderAnswer answer;
  std::FILE* upload = nullptr;
  std::size_t sent = 0;  // of an upload from memory
  std::FILE* download = nullptr;
  bool localTrouble = false;
  int localError = 0;  // errno of the failed write
  curl_slist* headers = nullptr;
  char error[CURL_ERROR_SIZE] = {};
};

std::string lowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  return text;
}

// libcurl calls this once for each complete header line, line end included. A return other than
// the byte count would abort the transfer, so lines of no interest are also reported as consumed.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  const std::string_view line(data, bytes);
  FolderAnswer& answer = transfer.answer;
  // A new status line (after a 401 or a 100) starts a new set of headers.
  if (line.starts_with("HTTP/")) {
    // Drops the earlier response's body too, so the text of a 401 page does not end up in front of
    // the final answer.
    answer = FolderAnswer{};
    return bytes;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  const std::string name = lowerCase(line.substr(0, colon));
  const std::string value(trimmed(line.substr(colon + 1)));
  if (name == "etag") answer.etag = value;
  if (name == "lock-token") answer.lockToken = value;
  if (name == "location") answer.location = value;
  // DAV and Allow may come in several lines, which join into one list: "1" then "2" gives "1,2". A
  // repeated ETag or Location keeps the last value instead.
  if (name == "dav") answer.dav += (answer.dav.empty() ? "" : ",") + value;
  if (name == "allow") answer.allow += (answer.allow.empty() ? "" : ",") + value;
  if (name == "last-modified") answer.lastModified = value;
  if (name == "content-length") answer.contentLength = value;
  if (name == "www-authenticate") answer.authenticate += value + "\n";
  return bytes;
}

// Sends a successful answer to the request's download file, if it names one, and everything else
// to memory, so an error page does not land in the file. A return short of the byte count makes
// libcurl stop the transfer with a write error.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (!transfer.request->download.empty() && status >= 200 && status <= 299) {
    // Opened at the first bytes of a 2xx answer, since "wb" empties an existing file; a 404 leaves
    // the old copy alone.
    if (transfer.download == nullptr)
      transfer.download = std::fopen(transfer.request->download.c_str(), "wb");
    if (transfer.download == nullptr || std::fwrite(data, 1, bytes, transfer.download) != bytes) {
      transfer.localError = errno;
      transfer.localTrouble = true;
      return 0;
    }
    return bytes;
  }
  // Checked before appending, so the body cannot pass the limit: with 8,388,000 bytes held, a
  // block of 1,000 is refused, as 8,389,000 is above 8,388,608.
  if (transfer.answer.body.size() + bytes > kMemoryLimit) {
    transfer.answer.trouble = Trouble::TooLarge;
    return 0;
  }
  transfer.answer.body.append(data, bytes);
  return bytes;
}

std::size_t onUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t room = size * count;
  if (transfer.upload != nullptr) {
    const std::size_t got = std::fread(buffer, 1, room, transfer.upload);
    // fread gives 0 both at the end and on an error; ferror tells them apart, so that a failed
    // read does not pass for a complete upload.
    if (got == 0 && std::ferror(transfer.upload) != 0) {
      transfer.localTrouble = true;
      return CURL_READFUNC_ABORT;
    }
    return got;
  }
  const std::string& body = transfer.request->body;
  // A body of 100 bytes with room for 64 goes out as 64, then 36, then 0, which tells libcurl the
  // data has ended.
  const std::size_t part = std::min(room, body.size() - transfer.sent);
  std::copy_n(body.data() + transfer.sent, part, buffer);
  transfer.sent += part;
  return part;
}

// The file of trusted certificates the environment names, if it names one.
const char* certificateFile() {
  // CURL_CA_BUNDLE wins when both are set; an empty variable counts as unset.
  for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
    const char* file = std::getenv(name);
    if (file != nullptr && *file != '\0') return file;
  }
  return nullptr;
}

bool certificateCode(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
         code == CURLE_SSL_CERTPROBLEM || code == CURLE_SSL_ISSUER_ERROR;
}

class CurlFolderClient final : public FolderClient {
 public:
  CurlFolderClient(std::string folderUrl, long deadlineSeconds)
      : folder_(std::move(folderUrl)), deadlineSeconds_(deadlineSeconds) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (multi_ != nullptr) {
      curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kParallel);
      curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
    }
  }
  CurlFolderClient(const CurlFolderClient&) = delete;
  CurlFolderClient& operator=(const CurlFolderClient&) = delete;
  ~CurlFolderClient() override {
    // Every handle is back in idle_ by now, because sendAll returns only when nothing is running.
    // They are cleaned up before the multi handle they worked with.
    for (CURL* curl : idle_) curl_easy_cleanup(curl);
    if (multi_ != nullptr) curl_multi_cleanup(multi_);
  }

  FolderAnswer send(const FolderRequest& request) override {
    std::vector<FolderAnswer> answers = sendAll({&request, 1});
    return std::move(answers.front());
  }

  std::vector<FolderAnswer> sendAll(std::span<const FolderRequest> requests) override {
    // Sized once and never grown, because libcurl holds pointers to these elements and their error
    // buffers. Answers come back in the order of the requests, whichever finishes first.
    std::vector<Transfer> transfers(requests.size());
    std::size_t next = 0;
    std::size_t running = 0;
    while (next < requests.size() || running > 0) {
      // With eight requests, six start now and the seventh once one has finished. One that cannot
      // start keeps its trouble in its slot and takes up no place.
      while (next < requests.size() && running < static_cast<std::size_t>(kParallel)) {
        if (start(transfers[next], requests[next])) ++running;
        ++next;
      }
      if (running == 0) continue;
      int still = 0;
      curl_multi_perform(multi_, &still);
      while (CURLMsg* message = curl_multi_info_read(multi_, &still)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        // The result is passed by value, because finish removes the handle and the message is not
        // valid after that.
        finish(*transfer, message->data.result);
        --running;
      }
      if (running > 0) curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
    }
    std::vector<FolderAnswer> answers;
    answers.reserve(transfers.size());
    for (Transfer& transfer : transfers) answers.push_back(std::move(transfer.answer));
    return answers;
  }

  void useLogin(const std::string& user, const std::string& password) override {
    user_ = user;
    password_ = password;
  }

  bool loginSent() const override { return loginSent_; }

 private:
  CURL* handle() {
    if (!idle_.empty()) {
      // Not reset: a handle keeps what it learnt of a Digest login, and
      // configure() sets every option a request may have changed.
      CURL* curl = idle_.back();
      idle_.pop_back();
      return curl;
    }
    return curl_easy_init();
  }

  // Sets up and adds one transfer; false, with its trouble, when it cannot
  // start.
  bool start(Transfer& transfer, const FolderRequest& request) {
    transfer.request = &request;
    transfer.curl = multi_ == nullptr ? nullptr : handle();
    if (transfer.curl == nullptr) {
      transfer.answer.trouble = Trouble::NoAnswer;
      transfer.answer.problem = "libcurl could not start";
      return false;
    }
    if (!request.upload.empty()) {
      transfer.upload = std::fopen(request.upload.c_str(), "rb");
      if (transfer.upload == nullptr) {
        transfer.answer.trouble = Trouble::LocalFile;
        transfer.answer.problem = "cannot read " + request.upload.string();
        idle_.push_back(transfer.curl);
        return false;
      }
    }
    configure(transfer, request);
    curl_multi_add_handle(multi_, transfer.curl);
    return true;
  }

  void configure(Transfer& transfer, const FolderRequest& request) {
    CURL* curl = transfer.curl;
    // A segment given by the request is used as it stands; otherwise serverSegment makes one from
    // the name. No slash is put between it and folder_.
    const std::string url =
        folder_ + (request.segment.empty() ? serverSegment(request.name) : request.segment);
    for (const std::string& header : request.headers)
      transfer.headers = curl_slist_append(transfer.headers, header.c_str());
    // libcurl's own "Expect: 100-continue" only slows uploads down.
    transfer.headers = curl_slist_append(transfer.headers, "Expect:");
    // libcurl copies string options such as this one, so the local url may go away. It does not
    // copy the header list or POSTFIELDS, which must last until finish.
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, transfer.error);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, deadlineSeconds_);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, transfer.headers);
    if (const char* file = certificateFile()) curl_easy_setopt(curl, CURLOPT_CAINFO, file);
    // Back to a plain GET first, whatever the handle's last request was.
    // (Clearing POSTFIELDS makes a POST of it: HTTPGET comes after.)
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    if (request.method == "PUT") {
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, onUpload);
      curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
      curl_off_t size = static_cast<curl_off_t>(request.body.size());
      if (transfer.upload != nullptr) {
        // Measures the file by its end, then goes back to the start, where onUpload must begin
        // reading.
        std::fseek(transfer.upload, 0, SEEK_END);
        size = static_cast<curl_off_t>(std::ftell(transfer.upload));
        std::fseek(transfer.upload, 0, SEEK_SET);
      }
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, size);
    } else if (request.method != "GET") {
      curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (!request.body.empty()) {
        // POSTFIELDS makes libcurl send a body, while CUSTOMREQUEST above keeps the method's own
        // name. The size is given because the body may hold zero bytes, which would otherwise end
        // it.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
      }
    }
    if (user_.empty()) {
      curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    } else {
      curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    }
    // Once a server has said how it wants the login, it goes with every
    // request at once instead of after a 401 each time.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, auth_);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  }

  void finish(Transfer& transfer, CURLcode code) {
    // Taken out first: the handle must leave multi_ before its headers are freed and it is reused.
    curl_multi_remove_handle(multi_, transfer.curl);
    FolderAnswer& answer = transfer.answer;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &answer.status);
    learnLogin(transfer.curl, answer.status);
    if (transfer.upload != nullptr) std::fclose(transfer.upload);
    bool written = true;
    // An empty 2xx body does not reach onBody, so its file is created here and a zero-length
    // download still leaves a file.
    if (code == CURLE_OK && transfer.download == nullptr && answer.status >= 200 &&
        answer.status <= 299 && !transfer.request->download.empty())
      transfer.download = std::fopen(transfer.request->download.c_str(), "wb");
    // fclose writes out what stdio still buffers, so a full disk may show only here.
    if (transfer.download != nullptr) written = std::fclose(transfer.download) == 0;
    if (!written || (transfer.download == nullptr && !transfer.request->download.empty()))
      transfer.localError = transfer.localError != 0 ? transfer.localError : errno;
    curl_slist_free_all(transfer.headers);
    idle_.push_back(transfer.curl);
    // Local trouble and TooLarge are tested before the curl code, since a callback that stops the
    // transfer also makes code an error, which would read as NoAnswer.
    if (transfer.localTrouble || !written ||
        (code == CURLE_OK && !transfer.request->download.empty() && answer.status >= 200 &&
         answer.status <= 299 && transfer.download == nullptr)) {
      answer.trouble = Trouble::LocalFile;
      answer.problem =
          transfer.upload != nullptr && transfer.request->download.empty()
              ? "cannot read " + transfer.request->upload.string()
              : "cannot write " + transfer.request->download.string() + ": " + std::strerror(errno);
    } else if (answer.trouble == Trouble::TooLarge) {
      answer.problem = "the class folder's answer is too large";
    } else if (code != CURLE_OK) {
      answer.trouble = certificateCode(code) ? Trouble::Certificate : Trouble::NoAnswer;
      answer.problem = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
    }
    // A transfer may break off after a 200 has arrived; a status of 0 keeps it from passing as a
    // success. An HTTP error such as 404 is no trouble and keeps its status.
    if (answer.trouble != Trouble::None) answer.status = 0;
  }

  // After the server's first 401, the login goes with every request in the
  // way the server asked for it.
  void learnLogin(CURL* curl, long status) {
    long available = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTPAUTH_AVAIL, &available);
    constexpr unsigned long kEither = CURLAUTH_BASIC | CURLAUTH_DIGEST;
    // A final 401 leaves loginSent_ as it was. So does a server that asked for no login, as long
    // as auth_ still holds both schemes.
    if (status != 401 && (available != 0 || auth_ != kEither)) loginSent_ = true;
    // Narrows auth_ once and then leaves it: an offer of Basic and Digest settles on Digest, Basic
    // alone on Basic, and an offer of neither keeps both open.
    if (available != 0 && auth_ == kEither) {
      if ((available & CURLAUTH_DIGEST) != 0)
        auth_ = CURLAUTH_DIGEST;
      else if ((available & CURLAUTH_BASIC) != 0)
        auth_ = CURLAUTH_BASIC;
    }
  }

  std::string folder_;
  long deadlineSeconds_;
  CURLM* multi_ = nullptr;
  std::vector<CURL*> idle_;
  std::string user_;
  std::string password_;
  unsigned long auth_ = CURLAUTH_BASIC | CURLAUTH_DIGEST;
  bool loginSent_ = false;
};

}  // namespace

std::unique_ptr<FolderClient> openCurlFolderClient(const std::string& folderUrl,
                                                   long deadlineSeconds) {
  return std::make_unique<CurlFolderClient>(folderUrl, deadlineSeconds);
}

}  // namespace klovix
