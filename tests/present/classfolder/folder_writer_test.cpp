/*
 * Runs FolderWriter against FakeDav, an in-memory server whose locks, conditional writes and ETags
 * can each be set, and checks what ends up in the class folder. A test fills server.files, builds
 * a FolderChange from the bytes this device read and the bytes it now has, and sends it through a
 * writer that must learn() the server before it may write(). Hooks on the server put in error
 * answers, lost answers and another device's changes. The results are read from the outcome, the
 * server's files and request log, and the recorded pauses.
 */
#include "present/classfolder/folder_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/fake_dav.hpp"

namespace klovix {
namespace {

using testing::FakeDav;
using testing::FakeDavKind;
using Kind = FolderChange::Kind;
using Locks = FakeDavKind::Locks;
using Etags = FakeDavKind::Etags;

// A device's copy of the class: the files it read and changed, and the
// writer's scratch room.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // directories. What an earlier run left under the same name is removed first.
    root_ = std::filesystem::temp_directory_path() /
            ("klovix-writer-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "files");
    std::filesystem::create_directories(root_ / "work");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::filesystem::path local(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = root_ / "files" / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // A change of `name` from `was` (what this device read) to `now`.
  FolderChange change(Kind kind, const std::string& name, const std::string& was,
                      const std::string& now) {
    // Both calls of local() write the same path, so the order matters: the fingerprint is taken
    // while the file holds `was`, and only then is it overwritten with `now`. The change thus
    // carries the fingerprint of the old bytes and the path of the new ones. For a Create, `was`
    // is empty and the fingerprint is that of an empty file.
    FolderChange made;
    made.kind = kind;
    made.name = name;
    made.shown = name;
    made.read = *fingerprintOf(local(name, was));
    made.local = local(name, now);
    return made;
  }

  WriteOutcome write(FakeDav& server, const FolderChange& made) {
    // Each call makes a new writer, which learns the server afresh, so requests made while
    // learning pass through the server's hooks too. Pauses are noted in pauses_ instead of being
    // slept, and they add up over several calls until a test clears them.
    FolderWriter writer(server, testing::kFakeFolderUrl, root_ / "work",
                        [this](long ms) { pauses_.push_back(ms); });
    EXPECT_FALSE(writer.learn().has_value());
    return writer.write(made);
  }

  std::filesystem::path root_;
  std::vector<long> pauses_;
};

// Names with a leading dot are the writer's own trial files, not files of the class, so one that
// is still there after a write is a leftover.
bool hidden(const FakeDav& server) {
  for (const auto& [name, bytes] : server.files)
    if (name.starts_with('.')) return true;
  return false;
}

// A log line is the method, the name and the status, such as "PUT NEW.FIL 301". A space followed
// by a dot therefore marks a request for a hidden name, which is not counted. Failed requests
// count as well, so zero means that no write to a class file was even tried.
int classWrites(const FakeDav& server) {
  int count = 0;
  for (const std::string& line : server.log) {
    const bool writing = line.starts_with("PUT ") || line.starts_with("DELETE ");
    count += writing && line.find(" .") == std::string::npos ? 1 : 0;
  }
  return count;
}

// The fields are the kind of locks, whether conditional writes are honoured, and the kind of
// ETags. Each server here has either locks or honoured conditions with strong ETags; a new entry
// needs one of the two, since the tests that loop over this list expect writes to succeed.
const std::vector<FakeDavKind> kSafeServers = {
    {Locks::LockNull, false, Etags::Weak},   // Apache with compression
    {Locks::EmptyFile, false, Etags::None},  // an RFC 4918 server without ETags
    {Locks::LockNull, true, Etags::Strong},
    {Locks::None, true, Etags::Strong},  // conditions only
};

TEST_F(WriterTest, EveryKindOfChangeLandsOnEveryServerThatOffersASafeWay) {
  for (const FakeDavKind& kind : kSafeServers) {
    FakeDav server(kind);
    // The report ends in an end mark, so its data is 4 of its 5 bytes. The appended record has to
    // start at byte 4, in place of the mark, to give the expected "r1\r\nr2\r\n".
    server.files = {{"ANN.RPT", "r1\r\n\x1a"}, {"OLD.FIL", "a\r\n"}, {"GONE.FIL", "x\r\n"}};
    const std::vector<FolderChange> changes = {
        change(Kind::Create, "NEW.FIL", "", "n\r\n"),
        change(Kind::Append, "ANN.RPT", "r1\r\n\x1a", "r1\r\nr2\r\n"),
        change(Kind::Replace, "OLD.FIL", "a\r\n", "b\r\n"),
        change(Kind::Delete, "GONE.FIL", "x\r\n", ""),
    };
    for (const FolderChange& made : changes) {
      const WriteOutcome outcome = write(server, made);
      EXPECT_TRUE(outcome.taken) << made.name << ": " << outcome.problem;
    }
    const std::map<std::string, std::string> expected = {
        {"ANN.RPT", "r1\r\nr2\r\n"}, {"NEW.FIL", "n\r\n"}, {"OLD.FIL", "b\r\n"}};
    // Comparing the whole map also catches a hidden file that was left behind.
    EXPECT_EQ(server.files, expected) << static_cast<int>(kind.locks);
    // front() is evaluated only when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(server.violations.empty()) << server.violations.front();
    EXPECT_TRUE(pauses_.empty());
  }
}

TEST_F(WriterTest, WhereTheServerOffersNoSafeWayNothingIsSentAndOneLineSaysWhy) {
  struct Case {
    FakeDavKind kind;
    Kind change;
    const char* says;
  };
  // Without locks, a Create or an Append is turned down here because conditions are ignored, a
  // Replace or a Delete because there is no strong ETag to name the version that was read.
  const Case cases[] = {
      {{Locks::None, false, Etags::Strong}, Kind::Create, "ignores conditional writes"},
      {{Locks::None, false, Etags::Strong}, Kind::Append, "ignores conditional writes"},
      {{Locks::None, true, Etags::Weak}, Kind::Replace, "no strong ETags"},
      {{Locks::None, true, Etags::None}, Kind::Delete, "no strong ETags"},
  };
  for (const Case& c : cases) {
    FakeDav server(c.kind);
    server.files = {{"ANN.RPT", "r1\r\n"}};
    FolderWriter writer(server, testing::kFakeFolderUrl, root_ / "work", [](long) {});
    ASSERT_FALSE(writer.learn().has_value());
    EXPECT_NE(writer.lacking(c.change).find(c.says), std::string::npos);
    const WriteOutcome outcome =
        writer.write(change(c.change, "ANN.RPT", "r1\r\n", "r1\r\nr2\r\n"));
    EXPECT_FALSE(outcome.taken);
    EXPECT_NE(outcome.problem.find("turn on WebDAV locks"), std::string::npos);
    EXPECT_EQ(classWrites(server), 0);
    EXPECT_FALSE(hidden(server));
  }
}

TEST_F(WriterTest, WithoutLocksAFileWhoseETagIsWeakIsNotWrittenOn) {
  FakeDav server({Locks::None, true, Etags::Strong});
  server.files = {{"ANN.RPT", "r1\r\n"}};
  FolderWriter writer(server, testing::kFakeFolderUrl, root_ / "work", [](long) {});
  ASSERT_FALSE(writer.learn().has_value());
  // The ETag turns weak only after learn() has seen a server with strong ones, so the refusal has
  // to come from the check of this one file during write(). The write() helper would learn and
  // write in one go, which is why the writer is made by hand.
  server.weakFor.insert("ANN.RPT");
  const WriteOutcome outcome =
      writer.write(change(Kind::Append, "ANN.RPT", "r1\r\n", "r1\r\nr2\r\n"));
  EXPECT_FALSE(outcome.taken);
  EXPECT_NE(outcome.problem.find("no strong ETag"), std::string::npos) << outcome.problem;
  EXPECT_EQ(classWrites(server), 0);
  EXPECT_EQ(server.files.at("ANN.RPT"), "r1\r\n");
}

TEST_F(WriterTest, LocksAndServerErrorsAreTriedAgainAfterGrowingPauses) {
  FakeDav server({Locks::LockNull, false, Etags::Strong});
  server.files = {{"ANN.RPT", "r1\r\n"}};
  int puts = 0;
  server.fault = [&](const FolderRequest& request) -> std::optional<FolderAnswer> {
    // The || stops early for other methods, so only PUTs are counted. The first is answered 423,
    // the second 503, and from the third on the server answers for itself, which makes two pauses.
    if (request.method != "PUT" || ++puts > 2) return std::nullopt;
    FolderAnswer answer;
    answer.status = puts == 1 ? 423 : 503;
    return answer;
  };
  EXPECT_TRUE(write(server, change(Kind::Append, "ANN.RPT", "r1\r\n", "r1\r\nr2\r\n")).taken);
  EXPECT_EQ(server.files["ANN.RPT"], "r1\r\nr2\r\n");
  EXPECT_EQ(pauses_, (std::vector<long>{250, 500}));

  // A full server: every attempt, then the pause stops growing at its cap.
  pauses_.clear();
  server.fault = [](const FolderRequest& request) -> std::optional<FolderAnswer> {
    if (request.method != "PUT") return std::nullopt;
    FolderAnswer answer;
    answer.status = 507;
    return answer;
  };
  const WriteOutcome full = write(server, change(Kind::Replace, "ANN.RPT", "r1\r\nr2\r\n", "x"));
  EXPECT_FALSE(full.taken);
  EXPECT_NE(full.problem.find("507 Insufficient Storage"), std::string::npos) << full.problem;
  // Five pauses, each twice the one before, come to 7750 ms before the writer gives up.
  EXPECT_EQ(pauses_, (std::vector<long>{250, 500, 1000, 2000, 4000}));
  EXPECT_EQ(server.files["ANN.RPT"], "r1\r\nr2\r\n");
}

TEST_F(WriterTest, AChangeWhoseAnswerWasLostIsFoundOnTheServerAndNotMadeTwice) {
  for (const FakeDavKind& kind : kSafeServers) {
    for (const Kind lostKind : {Kind::Create, Kind::Append, Kind::Replace, Kind::Delete}) {
      FakeDav server(kind);
      server.files = {{"ANN.RPT", "r1\r\n"}};
      bool lost = false;
      // Only the first write to a class file loses its answer. Hidden names are passed over so
      // that the loss hits the change itself and not a trial made by learn().
      server.loseAnswer = [&](const FolderRequest& request) {
        const bool writing = request.method == "PUT" || request.method == "DELETE";
        if (!writing || request.name.starts_with('.') || lost) return false;
        lost = true;
        return true;
      };
      const std::string name = lostKind == Kind::Create ? "NEW.RPT" : "ANN.RPT";
      const std::string was = lostKind == Kind::Create ? "" : "r1\r\n";
      const WriteOutcome outcome = write(server, change(lostKind, name, was, "r1\r\nr2\r\n"));
      EXPECT_TRUE(outcome.taken) << outcome.problem;
      EXPECT_TRUE(lost);
      if (lostKind == Kind::Delete)
        EXPECT_FALSE(server.files.contains(name));
      else
        EXPECT_EQ(server.files[name], "r1\r\nr2\r\n") << static_cast<int>(lostKind);
    }
  }
}

TEST_F(WriterTest, AFileChangedAfterItWasReadIsKeptAndRecordsStillGoAfterIt) {
  for (const FakeDavKind& kind : kSafeServers) {
    // Another device appends to the report and rewrites the list after this
    // device read them: on a server with locks before the lock is taken, on
    // one without between this device's GET and its PUT.
    FakeDav server(kind);
    server.files = {{"ANN.RPT", "r1\r\n"}, {"OLD.FIL", "a\r\n"}};
    const auto otherDevice = [](FakeDav& self, const std::string& name) {
      self.change(name, self.files[name] + (name == "ANN.RPT" ? "o\r\n" : "c\r\n"));
    };
    if (kind.locks != Locks::None) {
      otherDevice(server, "ANN.RPT");
      otherDevice(server, "OLD.FIL");
    }
    std::set<std::string> changed;
    // The hook acts on the first GET of each name only, so that a writer which reads again finds a
    // file that now stays as it is.
    server.after = [&](FakeDav& self, const FolderRequest& request) {
      if (kind.locks != Locks::None || request.method != "GET" || changed.contains(request.name))
        return;
      changed.insert(request.name);
      otherDevice(self, request.name);
    };
    EXPECT_TRUE(write(server, change(Kind::Append, "ANN.RPT", "r1\r\n", "r1\r\nr2\r\n")).taken);
    const WriteOutcome replaced = write(server, change(Kind::Replace, "OLD.FIL", "a\r\n", "b\r\n"));
    EXPECT_FALSE(replaced.taken);
    EXPECT_NE(replaced.problem.find("OLD.FIL changed on the class folder meanwhile"),
              std::string::npos)
        << replaced.problem;
    // The other device only added to the list, so the old bytes are still its beginning; a Replace
    // has to be refused even then, or the added line would be lost.
    EXPECT_EQ(server.files["OLD.FIL"], "a\r\nc\r\n");
    const std::string report = server.files["ANN.RPT"];
    // Either order of the two new records will do, as long as neither is lost or doubled.
    EXPECT_TRUE(report == "r1\r\no\r\nr2\r\n" || report == "r1\r\nr2\r\no\r\n") << report;
    EXPECT_TRUE(server.violations.empty());
  }
}

TEST_F(WriterTest, ANameTakenMeanwhileIsLeftToItsMaker) {
  for (const FakeDavKind& kind : kSafeServers) {
    FakeDav server(kind);
    server.files = {{"NEW.FIL", "theirs\r\n"}};
    // The change is built as if the name were free, although the server has the file before the
    // writer starts.
    const WriteOutcome outcome = write(server, change(Kind::Create, "NEW.FIL", "", "mine\r\n"));
    EXPECT_FALSE(outcome.taken);
    EXPECT_NE(outcome.problem.find("NEW.FIL is on the class folder already"), std::string::npos);
    EXPECT_EQ(server.files["NEW.FIL"], "theirs\r\n");
  }
}

TEST_F(WriterTest, ARedirectAMultiStatusAndARefusalAreNamedAndNotTriedAgain) {
  struct Case {
    long status;
    const char* says;
  };
  const Case cases[] = {
      {301, "with a redirect to https://other.example/class/NEW.FIL; give --class"},
      {207, "with a multi-status (207)"},
      {403, "refused to save NEW.FIL: 403 Forbidden"},
  };
  for (const FakeDavKind& kind : kSafeServers) {
    for (const Case& c : cases) {
      FakeDav server(kind);
      server.fault = [&](const FolderRequest& request) -> std::optional<FolderAnswer> {
        // Hidden names get the server's own answers, so learn() succeeds and the faked status
        // meets the real write. Although 207 lies among the success codes, it must not be taken as
        // one.
        if (request.method != "PUT" || request.name.starts_with('.')) return std::nullopt;
        FolderAnswer answer;
        answer.status = c.status;
        answer.location = "https://other.example/class/NEW.FIL";
        return answer;
      };
      const WriteOutcome outcome = write(server, change(Kind::Create, "NEW.FIL", "", "n\r\n"));
      EXPECT_FALSE(outcome.taken);
      EXPECT_NE(outcome.problem.find(c.says), std::string::npos) << outcome.problem;
      // Exactly one such line shows that these answers end the attempt, unlike 423, 503 and 507,
      // which are tried again.
      EXPECT_EQ(std::count(server.log.begin(), server.log.end(),
                           "PUT NEW.FIL " + std::to_string(c.status)),
                1);
      // An empty file that a LOCK made for the name goes again.
      EXPECT_FALSE(server.files.contains("NEW.FIL")) << static_cast<int>(kind.locks);
      EXPECT_FALSE(hidden(server));
    }
  }
}

TEST(FileBytes, TheDataEndsAtTheFirstEndMarkOfTheLastBlock) {
  const std::string far = "\x1a" + std::string(200, 'a');
  struct Case {
    std::string bytes;
    std::uint64_t dataEnd;
  };
  // In `far` the mark is byte 0 of 201, before the last block, so it counts as data. With two
  // marks near the end the first one decides, which gives 1. That literal is split because \x1ab
  // would be read as a single escape.
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"ab\x1a", 2},
      {"a\x1a"
       "b\x1a",
       1},
      {far, far.size()},
  };
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("klovix-bytes-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary) << c.bytes;
    const std::optional<FileFingerprint> print = fingerprintOf(file);
    ASSERT_TRUE(print);
    EXPECT_EQ(print->size, c.bytes.size());
    EXPECT_EQ(print->dataEnd, c.dataEnd) << c.bytes.size();
    // The stored hash covers only the bytes before the end mark, so it can be checked against the
    // same length of another copy.
    EXPECT_EQ(prefixHash(file, c.dataEnd), print->dataHash);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace klovix
