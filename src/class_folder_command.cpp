// The teacher's commands on a class folder of a WebDAV server, reached
// through the klovix-dav module (libcurl), so that nothing else maps libcurl.
#include "class_folder_command.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <system_error>

#include "present/classfolder/dav_listing.hpp"
#include "present/classfolder/folder_client.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

// Runs one teacher command on a local copy of a class folder kept on a web server.
// runTeacherCommandLine takes the --class option out of the arguments; without it the command runs
// directly. With it, runOnClassFolder checks the address, lists the folder, downloads the listed
// files into a temporary directory and points the command there. The answers kept from the
// download, bytes and ETag, later decide which files a successful import uploads and under which
// condition. Folder carries the requests, asks for a login when the listing needs one, and turns
// failures into lines on the context's error stream.
constexpr std::string_view kPropfind =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/></D:prop></D:propfind>";

// "files.school.example/klovix/class5" of the address, for the messages.
std::string shownFolder(const std::string& url) {
  std::string shown = url.substr(url.find("://") + 3);
  while (!shown.empty() && shown.back() == '/') shown.pop_back();
  return shown;
}

// "404 Not Found": the status with its reason, for the messages.
std::string statusText(long status) {
  static const std::map<long, std::string_view> kReasons = {{400, "Bad Request"},
                                                            {401, "Unauthorized"},
                                                            {403, "Forbidden"},
                                                            {404, "Not Found"},
                                                            {405, "Method Not Allowed"},
                                                            {409, "Conflict"},
                                                            {413, "Content Too Large"},
                                                            {423, "Locked"},
                                                            {500, "Internal Server Error"},
                                                            {502, "Bad Gateway"},
                                                            {503, "Service Unavailable"},
                                                            {507, "Insufficient Storage"}};
  const auto found = kReasons.find(status);
  // A status without an entry shows as its number alone: 404 gives "404 Not Found", 418 gives
  // "418".
  return std::to_string(status) + (found == kReasons.end() ? "" : " " + std::string(found->second));
}

// An http or https address with a host and no login in it.
bool usableAddress(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::string protocol = url.substr(0, scheme);
  if (protocol != "http" && protocol != "https") return false;
  const std::string rest = url.substr(scheme + 3);
  // The host part ends at the first slash, question mark or hash, so an "@" further on in the path
  // is not taken for a login.
  const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  // A query or fragment is refused because file names are added to the end of the address.
  return rest.find_first_of("?#") == std::string::npos;
}

// A line read from the terminal on standard input, without echo when
// `hidden`.
std::string askTerminal(const char* question, bool hidden) {
  // The question goes to standard error, which keeps it out of output redirected from standard
  // output.
  std::cerr << question << std::flush;
  termios saved{};
  // When the terminal settings cannot be read, nothing is switched off and nothing needs
  // restoring. At the end of input the answer is an empty string.
  const bool quiet = hidden && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (quiet) {
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string line;
  std::getline(std::cin, line);
  if (quiet) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // The Enter that ended the hidden line was not echoed, so the line break is written here.
    std::cerr << "\n";
  }
  return line;
}

class Folder {
 public:
  Folder(std::unique_ptr<FolderClient> client, std::string url, TeacherContext& context)
      : client_(std::move(client)), url_(std::move(url)), context_(context) {}

  // Sends a request; false, with a line already written, when no answer came.
  bool send(const std::string& method, const std::string& name,
            const std::vector<std::string>& headers, const std::string& body,
            FolderAnswer& answer) {
    std::string problem;
    // True means only that an answer came, whatever its status: a 401 or 404 passes here, and each
    // caller checks answer.status itself.
    if (!client_->send(method, name, headers, body, answer, problem)) {
      context_.err << "klovix: no answer from the class folder " << shownFolder(url_) << ": "
                   << problem << "\n";
      return false;
    }
    return true;
  }

  // The folder's files; nullopt, with a line written, when they cannot be had.
  std::optional<std::vector<ListedFile>> list() {
    // Depth 1 asks for the folder and its direct members, not for what lies in deeper folders.
    const std::vector<std::string> headers = {"Depth: 1",
                                              "Content-Type: application/xml; charset=utf-8"};
    FolderAnswer answer;
    if (!send("PROPFIND", "", headers, std::string(kPropfind), answer)) return std::nullopt;
    if (answer.status == 401) {
      // The login is asked for only on a terminal; otherwise the read would swallow piped input as
      // a user name.
      if (isatty(STDIN_FILENO) == 0) {
        context_.err << "klovix: the class folder " << shownFolder(url_)
                     << " needs a login: put it in ~/.netrc (standard input is not a terminal to "
                        "ask on)\n";
        return std::nullopt;
      }
      const std::string user =
          askTerminal(("Login for " + shownFolder(url_) + ": ").c_str(), false);
      const std::string password = askTerminal("Password: ", true);
      // The client is given the login before the one repeat of the request. A second 401 ends the
      // command instead of asking again.
      client_->useLogin(user, password);
      if (!send("PROPFIND", "", headers, std::string(kPropfind), answer)) return std::nullopt;
      if (answer.status == 401) {
        context_.err << "klovix: the class folder " << shownFolder(url_)
                     << " did not take the login\n";
        return std::nullopt;
      }
    }
    // 207 Multi-Status is how WebDAV answers a successful PROPFIND, so even a plain 200 counts as
    // a refusal here.
    if (answer.status != 207) return refused(answer, "list");
    std::string problem;
    std::optional<std::vector<ListedFile>> files = parseFolderListing(answer.body, problem);
    if (!files) context_.err << "klovix: " << problem << "\n";
    return files;
  }

  // The file `name`: nullopt with a line written when it cannot be read.
  std::optional<FolderAnswer> get(const std::string& name) {
    FolderAnswer answer;
    if (!send("GET", name, {}, "", answer)) return std::nullopt;
    if (answer.status != 200) {
      refused(answer, "read " + name);
      return std::nullopt;
    }
    return answer;
  }

  // Writes a file the command made or changed; a line and false when not.
  bool put(const std::string& name, const std::string& data, const FolderAnswer* was) {
    std::vector<std::string> headers = {"Content-Type: application/octet-stream"};
    if (was == nullptr) {
      // Makes the server refuse the PUT with 412 if a file of this name has appeared since the
      // listing.
      headers.emplace_back("If-None-Match: *");
    } else {
      // A weak ETag (Apache's within a second of a change) never matches:
      // wait for the strong one of the same bytes.
      std::string etag = was->etag;
      // At most 30 rounds with a pause of 100 ms each, so about 3 seconds plus the time of the
      // requests.
      for (int tries = 0; etag.starts_with("W/") && tries < 30; ++tries) {
        usleep(100000);
        const std::optional<FolderAnswer> now = get(name);
        if (!now) return false;
        // Other bytes mean somebody changed the file. The newer ETag must not be taken over, or
        // the PUT would overwrite that change; with the weak one kept, the condition fails and the
        // 412 branch reports it.
        if (now->body != was->body) break;
        etag = now->etag;
      }
      headers.push_back("If-Match: " + etag);
    }
    FolderAnswer answer;
    if (!send("PUT", name, headers, data, answer)) return false;
    // Either condition ends here: the new name is taken, or the file no longer has the expected
    // ETag.
    if (answer.status == 412) {
      context_.err << "klovix: " << name << " changed on the class folder meanwhile; it is left as "
                   << "it is there\n";
      return false;
    }
    if (answer.status < 200 || answer.status > 299) {
      refused(answer, "save " + name);
      return false;
    }
    return true;
  }

 private:
  // Returns nullopt so that list can report and return in one statement; get and put ignore the
  // value.
  std::nullopt_t refused(const FolderAnswer& answer, const std::string& what) {
    context_.err << "klovix: the class folder " << shownFolder(url_) << " refused to " << what
                 << ": " << statusText(answer.status) << "\n";
    return std::nullopt;
  }

  std::unique_ptr<FolderClient> client_;
  std::string url_;
  TeacherContext& context_;
};

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private directory for the folder's files, removed with its object.
class TempDirectory {
 public:
  TempDirectory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/klovix-class-XXXXXX";
    // mkdtemp replaces the X's in place and creates the directory for this user only. On failure
    // path_ stays empty, which the caller must check.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // A copy would remove the directory while the other object still uses it.
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;
  ~TempDirectory() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

std::optional<std::string> takeClassFolderOption(std::vector<std::string_view>& args,
                                                 bool& missing) {
  missing = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    // Whatever follows "--" belongs to the command, even if it reads "--class".
    if (args[i] == "--") break;
    if (args[i] == "--class") {
      if (i + 1 >= args.size()) {
        // Tells a --class without a value apart from no --class at all, as both return nullopt.
        missing = true;
        return std::nullopt;
      }
      std::string url(args[i + 1]);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return url;
    }
    if (args[i].starts_with("--class=")) {
      // "--class=" is 8 characters long. With nothing after it the address is empty, and
      // usableAddress refuses it later.
      std::string url(args[i].substr(8));
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      return url;
    }
  }
  return std::nullopt;
}

int runOnClassFolder(const std::string& given, const std::vector<std::string_view>& args,
                     TeacherContext& context, BackendModules& modules) {
  std::string url = given;
  if (!usableAddress(url)) {
    context.err << "klovix: --class takes the web address of a folder (http or https, with no "
                   "login in it: the login goes in ~/.netrc)\n";
    return kTeacherUsage;
  }
  if (!url.ends_with('/')) url += '/';
  std::string problem;
  using Open = FolderClient*(const char*);
  Open* open = modules.entryAs<Open>(kDavModule, kOpenFolderEntry, problem);
  if (open == nullptr) {
    context.err << "klovix: cannot reach a class folder: " << problem << "\n";
    return kTeacherFailed;
  }
  Folder folder(std::unique_ptr<FolderClient>(open(url.c_str())), url, context);
  const std::optional<std::vector<ListedFile>> listed = folder.list();
  if (!listed) return kTeacherFailed;
  TempDirectory temp;
  if (temp.path().empty()) {
    context.err << "klovix: cannot make a temporary directory for the class folder\n";
    return kTeacherFailed;
  }
  // The files as downloaded, by name: the bytes show what the import changed, the ETag guards the
  // upload.
  std::map<std::string, FolderAnswer> read;
  for (const ListedFile& file : *listed) {
    std::optional<FolderAnswer> answer = folder.get(file.name);
    // One failed download ends the run before the command starts, so it never works on part of a
    // class.
    if (!answer) return kTeacherFailed;
    std::ofstream out(temp.path() / file.name, std::ios::binary);
    out.write(answer->body.data(), static_cast<std::streamsize>(answer->body.size()));
    // Flushing here brings out a write error, such as a full disk, before the command reads the
    // file.
    if (!out.flush()) {
      context.err << "klovix: cannot keep " << file.name << " in " << temp.path().string() << "\n";
      return kTeacherFailed;
    }
    read.emplace(file.name, std::move(*answer));
  }
  context.directory = temp.path().string();
  int status = runTeacherCommand(args, context);
  // Only a successful import is written back; what other commands leave in the copy is removed
  // with it.
  if (status != kTeacherOk || args.empty() || args.front() != "import") return status;
  // What the import made goes to the folder: a new file only where the name
  // is still free, a changed one only where nobody changed it meanwhile.
  for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with('.') || !entry.is_regular_file()) continue;
    const std::optional<std::string> data = readAll(entry.path());
    if (!data) continue;
    const auto was = read.find(name);
    // A file with the same bytes as downloaded is not sent, so an untouched file cannot meet a
    // conflict.
    if (was != read.end() && was->second.body == *data) continue;
    // A failed upload does not stop the loop: the other files are still tried, and the status
    // reports the failure.
    if (!folder.put(name, *data, was == read.end() ? nullptr : &was->second))
      status = kTeacherFailed;
  }
  return status;
}

int runTeacherCommandLine(std::span<const std::string_view> args, TeacherContext& context,
                          BackendModules& modules) {
  std::vector<std::string_view> line(args.begin(), args.end());
  bool noFolder = false;
  if (const std::optional<std::string> folder = takeClassFolderOption(line, noFolder)) {
    // Their changes (a file removed among them) would not reach the folder.
    for (const std::string_view local : {"roster", "assign", "teacher-word"}) {
      // front() is valid here because the option is only found at index 1 or later, so the command
      // name is still in place.
      if (line.front() == local) {
        std::cerr << "klovix " << local << ": works on the class directory itself, not with "
                  << "--class\n";
        return kTeacherUsage;
      }
    }
    return runOnClassFolder(*folder, line, context, modules);
  }
  if (noFolder) {
    std::cerr << "klovix: --class needs the web address of a class folder\n";
    return kTeacherUsage;
  }
  return runTeacherCommand(args, context);
}

}  // namespace klovix
