/*
 * Makes single changes to files on a WebDAV folder without overwriting what other devices wrote
 * there. learn() tries out on hidden probe files what the server really offers and records it in
 * capabilities_; it belongs before the first write(). Each try of write() then goes through a lock
 * or, without locks, through conditional requests, and a PUT is read back and compared. A Step
 * tells write() whether to finish, try again or give up, and the Attempt passed from try to try
 * lets a change whose answer was lost be recognised. The scratch files are shared by these steps,
 * so one writer handles one change at a time.
 */
#include "present/classfolder/folder_writer.hpp"

#include <algorithm>
#include <map>
#include <random>
#include <string_view>
#include <utility>

#include "present/classfolder/server_names.hpp"

namespace klovix {
namespace {

constexpr std::string_view kLockInfo =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
    "<D:locktype><D:write/></D:locktype><D:owner>klovix</D:owner></D:lockinfo>";
// The pause doubles from try to try, 250, 500, 1000 and 2000 ms, and stays at 4000 from there on.
constexpr long kFirstPauseMs = 250;
constexpr long kLongestPauseMs = 4000;

FolderRequest request(std::string method, std::string name, std::vector<std::string> headers = {},
                      std::string body = {}) {
  FolderRequest made;
  made.method = std::move(method);
  made.name = std::move(name);
  made.headers = std::move(headers);
  made.body = std::move(body);
  return made;
}

FolderRequest withUpload(FolderRequest made, const std::filesystem::path& file) {
  made.upload = file;
  return made;
}

FolderRequest withDownload(FolderRequest made, const std::filesystem::path& file) {
  made.download = file;
  return made;
}

// Both the connection and the status have to be good: 204 passes, while a 2xx status with trouble
// does not.
bool success(const FolderAnswer& answer) {
  // A multi-status is no success of a single file's request: some of it failed.
  return answer.trouble == Trouble::None && answer.status >= 200 && answer.status <= 299 &&
         answer.status != 207;
}

// HTTP's If-Match compares strongly, so a tag marked W/ could never match and is of no use for
// guarding a write.
bool strong(std::string_view etag) { return !etag.empty() && !etag.starts_with("W/"); }

// Sixteen random hex digits keep the probes of devices that start at the same time apart.
std::string probeName() {
  std::random_device random;
  std::string name = ".klovix-probe-";
  constexpr std::string_view kHex = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) name += kHex[random() % 16];
  return name;
}

// An error counts as 0, the same as an empty file, so the callers ask only after a GET that
// succeeded.
std::uint64_t sizeOf(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return error ? 0 : size;
}

}  // namespace

std::string statusText(long status) {
  static const std::map<long, std::string_view> kReasons = {
      {400, "Bad Request"},         {401, "Unauthorized"},          {403, "Forbidden"},
      {404, "Not Found"},           {405, "Method Not Allowed"},    {409, "Conflict"},
      {412, "Precondition Failed"}, {413, "Content Too Large"},     {423, "Locked"},
      {424, "Failed Dependency"},   {500, "Internal Server Error"}, {501, "Not Implemented"},
      {502, "Bad Gateway"},         {503, "Service Unavailable"},   {507, "Insufficient Storage"}};
  const auto found = kReasons.find(status);
  return std::to_string(status) + (found == kReasons.end() ? "" : " " + std::string(found->second));
}

// How one try ended: Again is for faults that may pass and leads to another try, Stop is final and
// its problem goes to the user.
struct FolderWriter::Step {
  enum class Result { Done, Again, Stop } result = Result::Done;
  std::string problem;
  static Step done() { return {}; }
  static Step again(std::string problem) { return {Result::Again, std::move(problem)}; }
  static Step stop(std::string problem) { return {Result::Stop, std::move(problem)}; }
};

// What earlier attempts at one change did, so that a write whose answer was
// lost is recognised on the server instead of being made again.
struct FolderWriter::Attempt {
  // Set before the request goes out, not after its answer, because a lost answer is just the case
  // it is for.
  bool sent = false;         // a PUT or DELETE went out
  std::uint64_t length = 0;  // an append: where the records went in the server's file
};

FolderWriter::FolderWriter(FolderClient& client, std::string folderUrl,
                           std::filesystem::path scratch, std::function<void(long)> pause)
    : client_(client),
      folderUrl_(std::move(folderUrl)),
      scratch_(std::move(scratch)),
      pause_(std::move(pause)) {}

// One fixed path for each role: a file's content holds only until the next step that uses the same
// role, and files compared with each other need different roles.
std::filesystem::path FolderWriter::scratchFile(std::string_view role) const {
  return scratch_ / ("." + std::string(role));
}

// The If header that presents the lock token for this one file. The token brings its own angle
// brackets, and the folder's URL is joined to the segment as it is, so it has to end in a slash.
// The segment is chosen by the same rule as the request's, or the header would name another
// resource.
std::string FolderWriter::tagged(const FolderChange& change, const std::string& token) const {
  const std::string segment = change.segment.empty() ? serverSegment(change.name) : change.segment;
  return "If: <" + folderUrl_ + segment + "> (" + token + ")";
}

// Carries the server's own segment along, so that lock, read, write and delete all reach the same
// file.
FolderRequest FolderWriter::about(const FolderChange& change, std::string method,
                                  std::vector<std::string> headers, std::string body) const {
  FolderRequest made = request(std::move(method), change.name, std::move(headers), std::move(body));
  made.segment = change.segment;
  return made;
}

// Locks the file alone and asks for 30 seconds, so that a device that vanishes does not keep the
// others out for long.
FolderAnswer FolderWriter::lock(const FolderChange& change) {
  return client_.send(
      about(change, "LOCK",
            {"Depth: 0", "Timeout: Second-30", "Content-Type: application/xml; charset=utf-8"},
            std::string(kLockInfo)));
}

void FolderWriter::unlock(const FolderChange& change, const std::string& token) {
  // A lock that is not released ends with its timeout.
  client_.send(about(change, "UNLOCK", {"Lock-Token: " + token}));
}

// Returns the problem, or nothing once the server is known. Only a completed round sets learnt_,
// so after a missing answer the next call starts afresh.
std::optional<std::string> FolderWriter::learn() {
  if (learnt_) return std::nullopt;
  // OPTIONS only shows that the server answers: what its DAV and Allow
  // headers claim, the probes find out for themselves (a LOCK refused with
  // 405, 501, 403 or 500 means no locks).
  const FolderAnswer options = client_.send(request("OPTIONS", ""));
  if (options.trouble != Trouble::None) return options.problem;
  learnLocks();
  // With locks the conditions stay unprobed, and the later writes rest on the lock token.
  if (!capabilities_.locks) learnConditions();
  learnt_ = true;
  return std::nullopt;
}

// The probes' own requests that tidy up are tried again as a write is, so
// that a hidden probe file does not stay behind after a passing fault.
FolderAnswer FolderWriter::settled(const FolderRequest& made) {
  FolderAnswer answer;
  // Stops at the first answer that is not a passing fault, a refusal included; the last answer
  // goes back even if all tries failed. The second try waits 250 ms, the third 500.
  for (int tries = 0; tries < kAttempts; ++tries) {
    if (tries > 0) pause_(std::min(kFirstPauseMs << (tries - 1), kLongestPauseMs));
    answer = client_.send(made);
    const bool passing =
        answer.trouble == Trouble::NoAnswer || answer.status == 423 || answer.status >= 500;
    if (!passing) break;
  }
  return answer;
}

void FolderWriter::learnLocks() {
  FolderChange probe;
  probe.name = probeName();
  const FolderAnswer locked = lock(probe);
  // A lock without its token can be neither used nor released, so it counts as no lock.
  if (!success(locked) || locked.lockToken.empty()) {
    // A LOCK whose answer was lost may still have made a file.
    if (locked.trouble == Trouble::NoAnswer) settled(about(probe, "DELETE"));
    return;
  }
  capabilities_.locks = true;
  const FolderAnswer now = client_.send(withDownload(about(probe, "GET"), scratchFile("probe")));
  // A 404 under the lock means that the server reserved the name without making a file.
  capabilities_.lockNull = now.status == 404;
  // An empty file that the LOCK made goes under the lock; a lock-null
  // resource goes with its lock.
  if (now.status != 404) settled(about(probe, "DELETE", {tagged(probe, locked.lockToken)}));
  // Comes after the DELETE, which still has to present the token.
  unlock(probe, locked.lockToken);
}

// Tests conditions with three PUTs to one name: the first creates the file, the second must fail
// because it exists, the third because its tag is wrong. If the first fails, capabilities_ stays
// as it was.
void FolderWriter::learnConditions() {
  FolderChange probe;
  probe.name = probeName();
  const FolderAnswer made = client_.send(about(probe, "PUT", {"If-None-Match: *"}, "1"));
  std::string etag = made.etag;
  // A server may leave the ETag out of its answer to a PUT, so a GET asks for it before it counts
  // as absent.
  if (success(made) && etag.empty())
    etag = client_.send(withDownload(about(probe, "GET"), scratchFile("probe"))).etag;
  if (success(made)) {
    const FolderAnswer again = client_.send(about(probe, "PUT", {"If-None-Match: *"}, "2"));
    const FolderAnswer wrong =
        client_.send(about(probe, "PUT", {"If-Match: \"klovix-wrong\""}, "3"));
    // Both refusals are needed: the one protects new files, the other changes to existing ones.
    capabilities_.conditions = again.status == 412 && wrong.status == 412;
    capabilities_.etags = etag.empty()             ? FolderCapabilities::Etags::Absent
                          : etag.starts_with("W/") ? FolderCapabilities::Etags::Weak
                                                   : FolderCapabilities::Etags::Strong;
  }
  // The probe is this run's own hidden file, never a class file; one whose
  // PUT had no answer may be there all the same.
  if (success(made) || made.trouble == Trouble::NoAnswer) settled(about(probe, "DELETE"));
}

// Empty when the change can be made. Without locks a new file needs only If-None-Match, whereas
// append, replace and delete need a strong ETag to name the version they were based on.
std::string FolderWriter::lacking(FolderChange::Kind kind) const {
  if (capabilities_.locks) return {};
  if (!capabilities_.conditions)
    return "the class folder offers no locks and ignores conditional writes: turn on WebDAV "
           "locks (see the README)";
  if (kind != FolderChange::Kind::Create &&
      capabilities_.etags != FolderCapabilities::Etags::Strong)
    return "the class folder offers no locks and gives no strong ETags to write on: turn on "
           "WebDAV locks (see the README)";
  return {};
}

FolderWriter::Step FolderWriter::whenUnexpected(const FolderAnswer& answer,
                                                const std::string& what) {
  switch (answer.trouble) {
    case Trouble::NoAnswer:
      return Step::again("no answer from the class folder to " + what + ": " + answer.problem);
    case Trouble::Certificate:
      return Step::stop("the class folder's certificate is not trusted: " + answer.problem +
                        " (set SSL_CERT_FILE to the school's CA)");
    case Trouble::TooLarge:
    case Trouble::LocalFile: return Step::stop(answer.problem);
    case Trouble::None: break;
  }
  const long status = answer.status;
  // These may pass: another device holds the lock, the file moved on between reading and writing,
  // or the server is in difficulty. The next try reads the file again. Other statuses, such as
  // 403, would only repeat themselves.
  if (status == 412 || status == 423 || status >= 500)
    return Step::again("the class folder answered the request to " + what + " with " +
                       statusText(status));
  if (status >= 300 && status <= 399)
    return Step::stop("the class folder answered the request to " + what + " with a redirect" +
                      (answer.location.empty() ? "" : " to " + answer.location) +
                      "; give --class the address it names");
  if (status == 207)
    return Step::stop("the class folder answered the request to " + what +
                      " with a multi-status (207): some of it failed on the server");
  return Step::stop("the class folder refused to " + what + ": " + statusText(status));
}

WriteOutcome FolderWriter::write(const FolderChange& change) {
  if (const std::string missing = lacking(change.kind); !missing.empty()) return {false, missing};
  Attempt attempt;
  std::string problem;
  for (int tries = 0; tries < kAttempts; ++tries) {
    if (tries > 0) pause_(std::min(kFirstPauseMs << (tries - 1), kLongestPauseMs));
    // Read anew for each try, because lockRefused can turn locks off in between and the next try
    // then has to take the conditional path.
    const bool locked = capabilities_.locks;
    const bool create = change.kind == FolderChange::Kind::Create;
    const Step step =
        create ? (locked ? createLocked(change, attempt) : createConditional(change, attempt))
               : (locked ? changeLocked(change, attempt) : changeConditional(change, attempt));
    if (step.result == Step::Result::Done) return {true, {}};
    if (step.result == Step::Result::Stop) return {false, step.problem};
    problem = step.problem;
    // Asked again because the step may have found the locks gone and the conditions no substitute;
    // more tries would then be pointless.
    if (const std::string missing = lacking(change.kind); !missing.empty()) return {false, missing};
  }
  return {false, problem + " (" + std::to_string(kAttempts) + " tries)"};
}

FolderWriter::Step FolderWriter::lockRefused(const FolderAnswer& locked,
                                             const FolderChange& change) {
  // A server that stopped granting locks is asked again what it offers.
  if (locked.trouble == Trouble::None && (locked.status == 405 || locked.status == 501)) {
    // The flag falls first, so that write() takes the conditional path next, with what
    // learnConditions finds out here.
    capabilities_.locks = false;
    learnConditions();
    return Step::again("the class folder no longer grants locks");
  }
  // Callers come here with a success only when the token is missing.
  if (success(locked)) return Step::stop("the class folder granted a lock without a token");
  return whenUnexpected(locked, "lock " + change.shown);
}

FolderWriter::Step FolderWriter::putChecked(const FolderChange& change, Attempt& attempt,
                                            const std::filesystem::path& upload,
                                            const std::vector<std::string>& headers) {
  attempt.sent = true;
  const FolderAnswer put = client_.send(withUpload(about(change, "PUT", headers), upload));
  if (!success(put)) return whenUnexpected(put, "save " + change.shown);
  // A success status only says that the server took the request; the comparison shows whether the
  // whole file arrived.
  return verify(change, upload);
}

FolderWriter::Step FolderWriter::verify(const FolderChange& change,
                                        const std::filesystem::path& upload) {
  const std::filesystem::path check = scratchFile("check");
  const FolderAnswer got = client_.send(withDownload(about(change, "GET"), check));
  // If this answer is lost the write may still be in place; the next try finds it through
  // attempt.sent instead of making it twice.
  if (!success(got)) return whenUnexpected(got, "read back " + change.shown);
  if (!sameBytes(check, upload))
    return Step::stop(change.shown + " did not arrive whole on the class folder");
  return Step::done();
}

FolderWriter::Step FolderWriter::createLocked(const FolderChange& change, Attempt& attempt) {
  const FolderAnswer locked = lock(change);
  if (!success(locked) || locked.lockToken.empty()) return lockRefused(locked, change);
  const std::filesystem::path current = scratchFile("current");
  const FolderAnswer now = client_.send(withDownload(about(change, "GET"), current));
  // Counts as done only if this writer has sent the file before. On a first try, equal bytes
  // belong to someone else's file, which is reported as being there already.
  if (attempt.sent && success(now) && sameBytes(current, change.local)) {
    unlock(change, locked.lockToken);
    return Step::done();
  }
  // A LOCK that answered 201 may have made an empty file of the free name.
  const bool madeEmpty = locked.status == 201 && success(now) && sizeOf(current) == 0;
  // A 201 from LOCK with an empty file is a free name. A 200 with an empty file is a file that was
  // there before, and it is left alone.
  const bool free = (now.trouble == Trouble::None && now.status == 404) || madeEmpty;
  if (!free) {
    unlock(change, locked.lockToken);
    if (success(now))
      return Step::stop(change.shown +
                        " is on the class folder already; it is left as it is there");
    return whenUnexpected(now, "read " + change.shown);
  }
  const std::string ifLocked = tagged(change, locked.lockToken);
  Step step = putChecked(change, attempt, change.local, {ifLocked});
  // Removes the empty file that the lock made; left behind, it would look to the next try like
  // someone's existing file. It has to happen before the unlock, while the token still counts.
  if (step.result != Step::Result::Done && madeEmpty)
    client_.send(about(change, "DELETE", {ifLocked}));
  unlock(change, locked.lockToken);
  return step;
}

FolderWriter::Step FolderWriter::createConditional(const FolderChange& change, Attempt& attempt) {
  const std::filesystem::path current = scratchFile("current");
  // Has to come before the PUT: if an earlier PUT arrived but its answer was lost, the next one
  // would get a 412 and blame another device for this writer's own file.
  if (attempt.sent) {
    const FolderAnswer now = client_.send(withDownload(about(change, "GET"), current));
    if (success(now) && sameBytes(current, change.local)) return Step::done();
  }
  attempt.sent = true;
  const FolderAnswer put =
      client_.send(withUpload(about(change, "PUT", {"If-None-Match: *"}), change.local));
  // Final here, unlike in whenUnexpected: with If-None-Match a 412 says that the name is taken,
  // and trying again would not change that.
  if (put.trouble == Trouble::None && put.status == 412)
    return Step::stop(change.shown + " is on the class folder already; it is left as it is there");
  if (!success(put)) return whenUnexpected(put, "save " + change.shown);
  return verify(change, change.local);
}

FolderWriter::Step FolderWriter::changeLocked(const FolderChange& change, Attempt& attempt) {
  const FolderAnswer locked = lock(change);
  if (!success(locked) || locked.lockToken.empty()) return lockRefused(locked, change);
  // A 201 tells changeWith that the name was free and that the LOCK may have made the file it is
  // about to read.
  Step step = changeWith(change, attempt, {tagged(change, locked.lockToken)}, locked.status == 201);
  // Also after a delete: a file found gone may have left a lock-null resource.
  unlock(change, locked.lockToken);
  return step;
}

FolderWriter::Step FolderWriter::changeConditional(const FolderChange& change, Attempt& attempt) {
  // With no lock header to start from, changeWith goes on only if it can add an If-Match.
  return changeWith(change, attempt, {}, false);
}

// An append, replace or delete: the server's file read again (under the
// lock in `headers`, if any) and the change made only on the file this
// device read, with If-Match wherever the server honours it.
FolderWriter::Step FolderWriter::changeWith(const FolderChange& change, Attempt& attempt,
                                            std::vector<std::string> headers, bool lockMadeFile) {
  const std::filesystem::path current = scratchFile("current");
  const FolderAnswer now = client_.send(withDownload(about(change, "GET"), current));
  // A file gone since it was read, for which the LOCK made an empty one: that
  // goes again, under the lock.
  const bool gone = lockMadeFile && success(now) && sizeOf(current) == 0;
  if (gone) client_.send(about(change, "DELETE", headers));
  if (gone || (now.trouble == Trouble::None && now.status == 404)) {
    // The aim is reached, whether another device deleted the file or an earlier try of this one
    // did and lost the answer.
    if (change.kind == FolderChange::Kind::Delete) return Step::done();
    return Step::stop(change.shown + " is no longer on the class folder; it is left out");
  }
  if (!success(now)) return whenUnexpected(now, "read " + change.shown);
  // Ties the write to the very version just downloaded. Under a lock it is an extra guard; without
  // one, nothing else would catch a change between the GET and the write, so the step stops.
  if (capabilities_.conditions && strong(now.etag))
    headers.push_back("If-Match: " + now.etag);
  else if (headers.empty())
    return Step::stop("the class folder gives no strong ETag for " + change.shown +
                      " to write on: turn on WebDAV locks (see the README)");
  const std::optional<FileFingerprint> print = fingerprintOf(current);
  if (!print) return Step::stop("cannot read " + current.string());
  const std::string changed =
      change.shown + " changed on the class folder meanwhile; it is left as it is there";
  switch (change.kind) {
    case FolderChange::Kind::Append: {
      // Looks for the new records where the last try put them. Exactly::No, because another device
      // may have appended more after them by now.
      if (attempt.sent &&
          holdsAt(current, attempt.length, change.local, change.read.dataEnd, Exactly::No))
        return Step::done();
      // Unlike replace and delete, an append accepts a file that has changed: the records go after
      // whatever is there. If the server's data ends at 299, and the local file has 240 bytes of
      // which 200 were read data, the upload is 299 + 40 = 339 bytes.
      attempt.length = print->dataEnd;
      const std::filesystem::path upload = scratchFile("upload");
      if (!joinFiles(current, print->dataEnd, change.local, change.read.dataEnd, upload))
        return Step::stop("cannot write " + upload.string());
      return putChecked(change, attempt, upload, headers);
    }
    case FolderChange::Kind::Replace:
      // Comes before the fingerprint test: after an own PUT whose answer was lost, the file no
      // longer matches what was read and would be reported as changed by others.
      if (sameBytes(current, change.local)) return Step::done();
      if (*print != change.read) return Step::stop(changed);
      return putChecked(change, attempt, change.local, headers);
    case FolderChange::Kind::Delete: {
      // Only the version this device has read may be deleted; a single different byte keeps the
      // file.
      if (*print != change.read) return Step::stop(changed);
      attempt.sent = true;
      const FolderAnswer gone = client_.send(about(change, "DELETE", headers));
      // A 404 means that the file went between the GET and this request, which is just as good.
      if (success(gone) || (gone.trouble == Trouble::None && gone.status == 404))
        return Step::done();
      return whenUnexpected(gone, "delete " + change.shown);
    }
    // write() sends new files to the create functions, so this case is not reached from there.
    case FolderChange::Kind::Create: break;
  }
  return Step::stop("a new file is no change of " + change.shown);
}

}  // namespace klovix
