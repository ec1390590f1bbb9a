#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "present/classfolder/file_bytes.hpp"
#include "present/classfolder/folder_client.hpp"

namespace klovix {

// What a class folder's server offers for writing safely, learnt from the
// server itself, never assumed.
struct FolderCapabilities {
  bool locks = false;       // a LOCK was granted and released
  bool lockNull = false;    // a LOCK of a free name leaves no file behind (GET 404)
  bool conditions = false;  // If-None-Match: * and a wrong If-Match answer 412
  enum class Etags { Absent, Weak, Strong } etags = Etags::Absent;
};

// A change a command made to its copy of the class folder.
struct FolderChange {
  enum class Kind { Create, Append, Replace, Delete } kind = Kind::Create;
  std::string name;   // a store name
  std::string shown;  // the name as the messages show it
  // The server's own path segment of a file it listed; empty for the name's
  // own (a new file).
  std::string segment;
  // The file as the command left it (unused for a delete). An append's
  // records are its bytes from `read.dataEnd` on.
  std::filesystem::path local;
  FileFingerprint read;  // what this device read of the file (not for a create)
};

// Whether a change reached the server, and if not, the line that says why.
struct WriteOutcome {
  bool taken = false;
  std::string problem;
};

// "404 Not Found": a status with its reason, for the messages.
std::string statusText(long status);

// Writes a command's changes to a class folder by the class folder's rules:
// under a lock the server granted wherever it offers locks, with conditions
// only where it honours them, and never a request that could overwrite or
// delete unconditionally. A change that meets a lock, a failed condition, a
// server error or no answer is tried again after a growing pause; one that
// cannot land is left undone, and a change is never made twice.
class FolderWriter {
 public:
  // `folderUrl` ends in '/'; `scratch` is a private directory for the files
  // the writer reads back; `pause` waits the given milliseconds between
  // attempts.
  FolderWriter(FolderClient& client, std::string folderUrl, std::filesystem::path scratch,
               std::function<void(long)> pause);

  // Asks the server what it offers (once); the problem when it cannot be
  // asked.
  std::optional<std::string> learn();
  const FolderCapabilities& capabilities() const { return capabilities_; }

  // What the server lacks for a change of that kind, as the one line to show;
  // empty when it offers a safe way.
  std::string lacking(FolderChange::Kind kind) const;

  WriteOutcome write(const FolderChange& change);

  // The attempts a change gets before it is left undone.
  static constexpr int kAttempts = 6;

 private:
  struct Step;
  struct Attempt;

  Step createLocked(const FolderChange& change, Attempt& attempt);
  Step createConditional(const FolderChange& change, Attempt& attempt);
  Step changeLocked(const FolderChange& change, Attempt& attempt);
  Step changeConditional(const FolderChange& change, Attempt& attempt);
  Step changeWith(const FolderChange& change, Attempt& attempt, std::vector<std::string> headers,
                  bool lockMadeFile);
  Step putChecked(const FolderChange& change, Attempt& attempt, const std::filesystem::path& upload,
                  const std::vector<std::string>& headers);
  Step verify(const FolderChange& change, const std::filesystem::path& upload);
  Step lockRefused(const FolderAnswer& locked, const FolderChange& change);
  Step whenUnexpected(const FolderAnswer& answer, const std::string& what);
  FolderAnswer lock(const FolderChange& change);
  void unlock(const FolderChange& change, const std::string& token);
  std::string tagged(const FolderChange& change, const std::string& token) const;
  FolderRequest about(const FolderChange& change, std::string method,
                      std::vector<std::string> headers = {}, std::string body = {}) const;
  FolderAnswer settled(const FolderRequest& made);
  void learnLocks();
  void learnConditions();
  std::filesystem::path scratchFile(std::string_view role) const;

  FolderClient& client_;
  std::string folderUrl_;
  std::filesystem::path scratch_;
  std::function<void(long)> pause_;
  FolderCapabilities capabilities_;
  bool learnt_ = false;
};

}  // namespace klovix
