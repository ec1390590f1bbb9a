// The teacher's commands on a class folder of a WebDAV server, reached
// through the klovix-dav module (libcurl), so that nothing else maps libcurl.
#include "classfolder_command/class_folder_command.hpp"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "classfolder_command/class_copy.hpp"
#include "console/store/file_names.hpp"
#include "present/classfolder/dav_listing.hpp"
#include "present/classfolder/file_bytes.hpp"
#include "present/classfolder/folder_client.hpp"
#include "present/classfolder/folder_writer.hpp"
#include "teacher/cli/interrupt_watch.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kPropfind =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/><D:getlastmodified/>"
    "<D:getcontentlength/></D:prop></D:propfind>";
constexpr long kDeadlineSeconds = 60;

// "files.school.example/klovix/class5" of the address, for the messages.
std::string shownFolder(const std::string& url) {
  std::string shown = url.substr(url.find("://") + 3);
  while (!shown.empty() && shown.back() == '/') shown.pop_back();
  return shown;
}

// The address's host, without a port or the brackets of an IPv6 one.
std::string hostOf(const std::string& url) {
  const std::string rest = url.substr(url.find("://") + 3);
  std::string authority = rest.substr(0, rest.find('/'));
  if (authority.starts_with('[')) return authority.substr(1, authority.find(']') - 1);
  return authority.substr(0, authority.find(':'));
}

bool loopbackHost(const std::string& host) {
  return host == "localhost" || host == "::1" || host.starts_with("127.");
}

// An http or https address with a host and no login in it.
bool usableAddress(const std::string& url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string::npos) return false;
  const std::string protocol = url.substr(0, scheme);
  if (protocol != "http" && protocol != "https") return false;
  const std::string rest = url.substr(scheme + 3);
  const std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.empty() || authority.find('@') != std::string::npos) return false;
  return rest.find_first_of("?#") == std::string::npos;
}

// A line read from the terminal on standard input, without echo when
// `hidden`.
std::string askTerminal(const char* question, bool hidden) {
  std::cerr << question << std::flush;
  termios saved{};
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
    std::cerr << "\n";
  }
  return line;
}

FolderRequest listingRequest() {
  FolderRequest request;
  request.method = "PROPFIND";
  request.headers = {"Depth: 1", "Content-Type: application/xml; charset=utf-8"};
  request.body = std::string(kPropfind);
  return request;
}

// Reads the class folder into a copy and writes the command's changes back.
class Folder {
 public:
  Folder(std::unique_ptr<FolderClient> client, std::string url, TeacherContext& context)
      : client_(std::move(client)), url_(std::move(url)), context_(context) {}

  FolderClient& client() { return *client_; }

  // The folder's files; nullopt, with a line written, when they cannot be had.
  std::optional<std::vector<ListedFile>> list() {
    FolderAnswer answer = client_->send(listingRequest());
    if (answer.trouble == Trouble::None && answer.status == 401 && !askLogin(answer)) return {};
    if (!answered(answer, "list its files")) return std::nullopt;
    warnPlainLogin();
    std::string problem;
    std::optional<std::vector<ListedFile>> files = parseFolderListing(answer.body, problem);
    if (!files) context_.err << "klovix: " << problem << "\n";
    return files;
  }

  // Fetches the files into `directory`, several at once; false, with a line
  // written, when one could not be had.
  bool fetch(const std::vector<ListedFile>& files, const std::filesystem::path& directory) {
    std::vector<FolderRequest> requests;
    requests.reserve(files.size());
    for (const ListedFile& file : files) {
      FolderRequest request;
      request.method = "GET";
      request.name = file.name;
      request.segment = file.segment;
      request.download = directory / file.name;
      requests.push_back(std::move(request));
    }
    const std::vector<FolderAnswer> answers = client_->sendAll(requests);
    for (std::size_t i = 0; i < answers.size(); ++i) {
      // A file deleted since the listing is not part of the class any more.
      if (answers[i].trouble == Trouble::None && answers[i].status == 404) continue;
      if (!answered(answers[i], "read " + shown(files[i].name))) return false;
    }
    return true;
  }

  std::string shown(const std::string& name) const {
    return shownText(name, context_.style.glyphs);
  }

 private:
  // The answer named when it is not a success: false, with a line written.
  bool answered(const FolderAnswer& answer, const std::string& what) {
    const std::string folder = "the class folder " + shownFolder(url_);
    if (answer.trouble == Trouble::Certificate) {
      context_.err << "klovix: " << folder << ": its certificate is not trusted: " << answer.problem
                   << " (set SSL_CERT_FILE to the school's CA)\n";
    } else if (answer.trouble == Trouble::LocalFile || answer.trouble == Trouble::TooLarge) {
      context_.err << "klovix: " << answer.problem << "\n";
    } else if (answer.trouble != Trouble::None) {
      context_.err << "klovix: no answer from " << folder << ": " << answer.problem << "\n";
    } else if (answer.status >= 300 && answer.status <= 399) {
      context_.err << "klovix: " << folder << " answered the request to " << what
                   << " with a redirect"
                   << (answer.location.empty() ? "" : " to " + answer.location)
                   << "; give --class the address it names\n";
    } else if (answer.status < 200 || answer.status > 299) {
      context_.err << "klovix: " << folder << " refused to " << what << ": "
                   << statusText(answer.status) << "\n";
    } else {
      return true;
    }
    return false;
  }

  bool askLogin(FolderAnswer& answer) {
    if (isatty(STDIN_FILENO) == 0) {
      context_.err << "klovix: the class folder " << shownFolder(url_)
                   << " needs a login: put it in ~/.netrc (standard input is not a terminal to "
                      "ask on)\n";
      return false;
    }
    const std::string user = askTerminal(("Login for " + shownFolder(url_) + ": ").c_str(), false);
    const std::string password = askTerminal("Password: ", true);
    client_->useLogin(user, password);
    answer = client_->send(listingRequest());
    if (answer.trouble == Trouble::None && answer.status == 401) {
      context_.err << "klovix: the class folder " << shownFolder(url_)
                   << " did not take the login\n";
      return false;
    }
    return true;
  }

  void warnPlainLogin() {
    if (!url_.starts_with("http://") || loopbackHost(hostOf(url_)) || !client_->loginSent()) return;
    context_.err << "klovix: warning: the login for " << shownFolder(url_)
                 << " goes over plain http://, readable on the way (https:// keeps it secret)\n";
  }

  std::unique_ptr<FolderClient> client_;
  std::string url_;
  TeacherContext& context_;
};

// What the command's run started from: each file as it was read.
struct ReadFile {
  FileFingerprint print;
  std::string segment;  // on the server
};

bool growsByRecords(const std::string& name) {
  return name.ends_with(".RPT") || name.ends_with(".WRD");
}

// The changes the command made to its copy, against what was read.
std::vector<FolderChange> changesIn(const std::filesystem::path& files,
                                    const std::map<std::string, ReadFile>& read,
                                    const Folder& folder) {
  std::vector<FolderChange> changes;
  std::map<std::string, bool> seen;
  for (const auto& entry : std::filesystem::directory_iterator(files)) {
    const std::string name = entry.path().filename().string();
    // Only class files go back: a store name, as the listing takes them.
    if (!isStoreName(name) || name.size() > 12 || !entry.is_regular_file()) continue;
    seen[name] = true;
    FolderChange change;
    change.name = name;
    change.shown = folder.shown(name);
    change.local = entry.path();
    const auto was = read.find(name);
    if (was == read.end()) {
      changes.push_back(change);
      continue;
    }
    const std::optional<FileFingerprint> now = fingerprintOf(entry.path());
    if (!now || *now == was->second.print) continue;
    change.read = was->second.print;
    change.segment = was->second.segment;
    // Records added where the file's data ended are an append; anything
    // else replaces the file.
    const FileFingerprint& before = was->second.print;
    const bool appended = growsByRecords(name) && now->size > before.dataEnd &&
                          prefixHash(entry.path(), before.dataEnd) == before.dataHash;
    change.kind = appended ? FolderChange::Kind::Append : FolderChange::Kind::Replace;
    changes.push_back(change);
  }
  for (const auto& [name, file] : read) {
    if (seen.contains(name)) continue;
    FolderChange change;
    change.kind = FolderChange::Kind::Delete;
    change.name = name;
    change.shown = folder.shown(name);
    change.read = file.print;
    change.segment = file.segment;
    changes.push_back(change);
  }
  return changes;
}

// Writes the changes back; false, with a line for each that did not land.
bool writeBack(Folder& folder, const std::string& url, const ClassCopy& copy,
               const std::vector<FolderChange>& changes, TeacherContext& context) {
  FolderWriter writer(folder.client(), url, copy.scratch(),
                      [](long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
  if (const std::optional<std::string> problem = writer.learn()) {
    context.err << "klovix: no answer from the class folder " << shownFolder(url) << ": "
                << *problem << "; nothing is changed there\n";
    return false;
  }
  // Where the server offers no safe way for one change, none is made.
  for (const FolderChange& change : changes) {
    if (const std::string missing = writer.lacking(change.kind); !missing.empty()) {
      context.err << "klovix: " << missing << "; nothing is changed there\n";
      return false;
    }
  }
  // A signal waits until the change under way is finished, so that none is
  // left half made (a lock held, or the empty file of a LOCK of a free
  // name); the program then ends by it as it would have.
  InterruptWatch watch;
  bool all = true;
  std::vector<std::string> taken;
  for (const FolderChange& change : changes) {
    if (watch.pending()) break;
    const WriteOutcome outcome = writer.write(change);
    if (outcome.taken) {
      taken.push_back(change.shown);
    } else {
      context.err << "klovix: " << outcome.problem << "\n";
      all = false;
    }
  }
  const std::optional<int> signal = watch.pending();
  if ((!all || signal) && !taken.empty()) {
    context.err << "klovix: the class folder took";
    for (const std::string& name : taken) context.err << " " << name;
    context.err << "\n";
  }
  if (signal) {
    context.err << std::flush;
    watch.endBy(*signal);
  }
  return all;
}

}  // namespace

std::optional<std::string> takeClassFolderOption(std::vector<std::string_view>& args,
                                                 bool& missing) {
  missing = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--class") {
      if (i + 1 >= args.size()) {
        missing = true;
        return std::nullopt;
      }
      std::string url(args[i + 1]);
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                 args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      return url;
    }
    if (args[i].starts_with("--class=")) {
      std::string url(args[i].substr(8));
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
      return url;
    }
  }
  return std::nullopt;
}

int runOnClassFolder(const std::string& given, const std::vector<std::string_view>& args,
                     TeacherContext& context, const OpenFolderClient& open) {
  std::string url = given;
  if (!usableAddress(url)) {
    context.err << "klovix: --class takes the web address of a folder (http or https, with no "
                   "login in it: the login goes in ~/.netrc)\n";
    return kTeacherUsage;
  }
  if (!url.ends_with('/')) url += '/';
  std::string problem;
  std::unique_ptr<FolderClient> client = open(url, problem);
  if (!client) {
    context.err << "klovix: cannot reach a class folder: " << problem << "\n";
    return kTeacherFailed;
  }
  Folder folder(std::move(client), url, context);
  const std::optional<std::vector<ListedFile>> listed = folder.list();
  if (!listed) return kTeacherFailed;
  const std::unique_ptr<ClassCopy> copy = ClassCopy::make(problem);
  if (!copy) {
    context.err << "klovix: cannot keep a copy of the class folder: " << problem << "\n";
    return kTeacherFailed;
  }
  if (!folder.fetch(*listed, copy->files())) return kTeacherFailed;
  std::map<std::string, ReadFile> read;
  for (const ListedFile& file : *listed) {
    if (const std::optional<FileFingerprint> print = fingerprintOf(copy->files() / file.name))
      read.emplace(file.name, ReadFile{*print, file.segment});
  }
  // What the command says waits until the server has taken its changes.
  std::ostringstream said;
  TeacherContext there{.directory = copy->files().string(),
                       .place = "in the class folder",
                       .out = said,
                       .err = context.err,
                       .style = context.style,
                       .makePrinter = context.makePrinter,
                       .printerProblem = context.printerProblem,
                       .openOnDesktop = context.openOnDesktop};
  const int status = runTeacherCommand(args, there);
  const std::vector<FolderChange> changes = changesIn(copy->files(), read, folder);
  if (!changes.empty() && !writeBack(folder, url, *copy, changes, context)) return kTeacherFailed;
  context.out << said.str() << std::flush;
  return status;
}

OpenFolderClient moduleFolderClient(BackendModules& modules) {
  return [&modules](const std::string& url, std::string& problem) {
    using Open = FolderClient*(const char*, long);
    Open* open = modules.entryAs<Open>(kDavModule, kOpenFolderEntry, problem);
    return std::unique_ptr<FolderClient>(open == nullptr ? nullptr
                                                         : open(url.c_str(), kDeadlineSeconds));
  };
}

int runTeacherCommandLine(std::span<const std::string_view> args, TeacherContext& context,
                          BackendModules& modules) {
  std::vector<std::string_view> line(args.begin(), args.end());
  bool noFolder = false;
  if (const std::optional<std::string> folder = takeClassFolderOption(line, noFolder)) {
    // These change the class settings and enrol students on the class
    // directory itself; on a class folder they are the teacher view's.
    for (const std::string_view local : {"roster", "assign", "teacher-word"}) {
      if (line.front() == local) {
        std::cerr << "klovix " << local << ": works on the class directory itself, not with "
                  << "--class\n";
        return kTeacherUsage;
      }
    }
    return runOnClassFolder(*folder, line, context, moduleFolderClient(modules));
  }
  if (noFolder) {
    std::cerr << "klovix: --class needs the web address of a class folder\n";
    return kTeacherUsage;
  }
  return runTeacherCommand(args, context);
}

}  // namespace klovix
