// Many runs of one device's write-back against every kind of server, with
// lost answers, locks and server errors at random requests, and another
// device changing the class at random moments: nothing is ever overwritten
// or deleted without a granted lock or an honoured condition, and each
// change lands at most once.
#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "present/classfolder/folder_writer.hpp"
#include "support/fake_dav.hpp"

namespace klovix {
namespace {

using testing::FakeDav;
using testing::FakeDavKind;
using Kind = FolderChange::Kind;

const std::vector<std::string> kReports = {"R0.RPT", "R1.RPT"};
const std::vector<std::string> kLists = {"L0.FIL", "L1.FIL"};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// What the other device did, with the number of the request it came after.
struct OtherWrite {
  std::string name;
  std::size_t after;
  std::string bytes;
};

class Scene {
 public:
  explicit Scene(const FakeDavKind& kind) : server(kind) {
    root_ =
        std::filesystem::temp_directory_path() / ("klovix-property-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "work");
    for (const std::string& name : kReports) server.files[name] = "first " + name + "\r\n";
    for (const std::string& name : kLists) server.files[name] = "word\r\n";
  }
  ~Scene() { std::filesystem::remove_all(root_); }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  FolderChange change(Kind kind, const std::string& name, const std::string& now) {
    FolderChange made;
    made.kind = kind;
    made.name = name;
    made.shown = name;
    made.local = root_ / name;
    if (server.files.contains(name)) {
      std::ofstream(made.local, std::ios::binary) << server.files[name];
      made.read = *fingerprintOf(made.local);
    }
    std::ofstream(made.local, std::ios::binary) << now;
    return made;
  }

  WriteOutcome write(const FolderChange& made) {
    FolderWriter writer(server, testing::kFakeFolderUrl, root_ / "work", [](long) {});
    if (writer.learn()) return {};
    return writer.write(made);
  }

  // The number of the request that wrote `name` last with a success.
  std::optional<std::size_t> lastWrite(const std::string& name) const {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < server.log.size(); ++i) {
      const std::string& line = server.log[i];
      const bool write =
          line.starts_with("PUT " + name + " 2") || line.starts_with("DELETE " + name + " 2");
      if (write) found = i;
    }
    return found;
  }

  FakeDav server;
  std::vector<OtherWrite> others;

 private:
  std::filesystem::path root_;
};

RC_GTEST_PROP(FolderWriterProperty, NothingIsOverwrittenUnconditionallyAndEachChangeLandsOnce, ()) {
  FakeDavKind kind;
  kind.locks = *rc::gen::element(FakeDavKind::Locks::None, FakeDavKind::Locks::LockNull,
                                 FakeDavKind::Locks::EmptyFile);
  kind.conditions = *rc::gen::arbitrary<bool>();
  kind.etags = *rc::gen::element(FakeDavKind::Etags::None, FakeDavKind::Etags::Weak,
                                 FakeDavKind::Etags::Strong);
  // Per request: 0-5 nothing, 6 a lost answer, 7 Locked, 8 Service Unavailable.
  const auto faults = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 9));
  // Per request: 0-3 nothing, 4 the other device appends, 5 rewrites a list,
  // 6 makes the new list.
  const auto doings = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 7));
  Scene scene(kind);
  FakeDav& server = scene.server;
  std::size_t requests = 0;
  server.fault = [&](const FolderRequest&) -> std::optional<FolderAnswer> {
    const int fault = requests < faults.size() ? faults[requests] : 0;
    if (fault < 7) return std::nullopt;
    FolderAnswer answer;
    answer.status = fault == 7 ? 423 : 503;
    return answer;
  };
  server.loseAnswer = [&](const FolderRequest&) {
    // Counted by `after`, which has seen this request already.
    return requests - 1 < faults.size() && faults[requests - 1] == 6;
  };
  int made = 0;
  server.after = [&](FakeDav& self, const FolderRequest&) {
    const int doing = requests < doings.size() ? doings[requests] : 0;
    const std::size_t at = requests++;
    const std::string name = doing == 4   ? kReports[at % kReports.size()]
                             : doing == 5 ? kLists[at % kLists.size()]
                                          : "NEW.FIL";
    if (doing < 4 || self.locked(name) || (doing == 6 && self.files.contains(name))) return;
    const std::string bytes = doing == 4
                                  ? self.files[name] + "other " + std::to_string(++made) + "\r\n"
                                  : "other " + std::to_string(++made) + "\r\n";
    self.change(name, bytes);
    scene.others.push_back({name, self.log.size() - 1, bytes});
  };

  const std::vector<FolderChange> changes = {
      scene.change(Kind::Append, "R0.RPT", "first R0.RPT\r\nmine\r\n"),
      scene.change(Kind::Replace, "L0.FIL", "mine\r\n"),
      scene.change(Kind::Delete, "L1.FIL", ""),
      scene.change(Kind::Create, "NEW.FIL", "mine\r\n"),
  };
  std::vector<WriteOutcome> outcomes;
  for (const FolderChange& change : changes) outcomes.push_back(scene.write(change));

  RC_ASSERT(server.violations.empty());
  // Only a probe's LOCK whose answer (and so its token) was lost leaves
  // something hidden: an empty file that its lock keeps until it times out.
  for (const auto& [name, bytes] : server.files)
    RC_ASSERT(!name.starts_with('.') || (bytes.empty() && server.locked(name)));
  // Every record of either device is there, and at most once.
  const std::string& report = server.files["R0.RPT"];
  RC_ASSERT(occurrences(report, "mine\r\n") <= 1U);
  if (outcomes[0].taken) RC_ASSERT(occurrences(report, "mine\r\n") == 1U);
  for (const OtherWrite& other : scene.others) {
    if (other.name.ends_with(".RPT"))
      RC_ASSERT(occurrences(server.files[other.name],
                            other.bytes.substr(other.bytes.rfind("other"))) == 1U);
  }
  // A list replaced, deleted or made by this device was not changed by the
  // other device between this device's read and its write.
  for (std::size_t i = 1; i < changes.size(); ++i) {
    if (!outcomes[i].taken) continue;
    const std::optional<std::size_t> ours = scene.lastWrite(changes[i].name);
    for (const OtherWrite& other : scene.others) {
      if (other.name == changes[i].name && ours) RC_ASSERT(other.after >= *ours);
    }
  }
}

}  // namespace
}  // namespace klovix
