// The class folder's client on libcurl and its writer, together against the
// server in memory put behind a socket: what the writer asks for is what
// goes over the wire (the tagged If header, the lock tokens, the ETags,
// files uploaded from disk), for every kind of server a school runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "console/temp_directory.hpp"
#include "present/classfolder/dav_listing.hpp"
#include "present/classfolder/folder_writer.hpp"
#include "present/classfolder/server_names.hpp"
#include "present/curl/curl_folder_client.hpp"
#include "support/dav_on_socket.hpp"

namespace klovix {
namespace {

using testing::DavOnSocket;
using testing::FakeDav;
using testing::FakeDavKind;
using testing::ScriptedServer;
using testing::Seen;
using testing::TempDirectory;

std::filesystem::path fileOf(const TempDirectory& dir, const std::string& name,
                             const std::string& bytes) {
  const std::filesystem::path path = dir.path() / name;
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // its path is handed on.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(FakeDavOnSocket, EveryKindOfChangeLandsThroughLibcurl) {
  // The kinds differ in how they lock and in which ETags they give, and the same four changes must
  // succeed on each.
  const FakeDavKind kinds[] = {
      {FakeDavKind::Locks::LockNull, false, FakeDavKind::Etags::Weak},
      {FakeDavKind::Locks::EmptyFile, false, FakeDavKind::Etags::None},
      {FakeDavKind::Locks::None, true, FakeDavKind::Etags::Strong},
  };
  for (const FakeDavKind& kind : kinds) {
    DavOnSocket dav(kind);
    dav.fake.files = {{"JOS\x82.RPT", "r1\r\n"}, {"OLD.FIL", "a\r\n"}, {"GONE.FIL", "x\r\n"}};
    const TempDirectory dir;
    std::filesystem::create_directory(dir.path() / "work");
    const auto client = openCurlFolderClient(dav.server.url(), 10);
    FolderWriter writer(*client, dav.server.url(), dir.path() / "work", [](long) {});
    // learn() comes before the first write; an empty result means that it met no problem.
    ASSERT_FALSE(writer.learn().has_value());
    const auto change = [&](FolderChange::Kind what, const std::string& name,
                            const std::string& was, const std::string& now) {
      FolderChange made;
      made.kind = what;
      made.name = name;
      made.shown = name;
      // The fingerprint is taken at once from what the server holds before the change, so the next
      // call may overwrite "read".
      made.read = *fingerprintOf(fileOf(dir, "read", was));
      // The loop's list builds all four changes before the first is written, so the new contents
      // must exist side by side. The number of the kind keeps their names apart: a shared name
      // would leave all four with the empty file made for Delete.
      made.local = fileOf(dir, "local-" + std::to_string(static_cast<int>(what)), now);
      return made;
    };
    for (const FolderChange& made : {
             change(FolderChange::Kind::Create, "NEW.FIL", "", "n\r\n"),
             change(FolderChange::Kind::Append, "JOS\x82.RPT", "r1\r\n", "r1\r\nr2\r\n"),
             change(FolderChange::Kind::Replace, "OLD.FIL", "a\r\n", "b\r\n"),
             change(FolderChange::Kind::Delete, "GONE.FIL", "x\r\n", ""),
         }) {
      const WriteOutcome outcome = writer.write(made);
      EXPECT_TRUE(outcome.taken) << made.name << ": " << outcome.problem;
    }
    // Append carries the whole new text, not just the added line, so r1 must appear once here.
    // GONE.FIL is absent, and a leftover file of the writer's own would make the maps differ.
    const std::map<std::string, std::string> expected = {
        {"JOS\x82.RPT", "r1\r\nr2\r\n"}, {"NEW.FIL", "n\r\n"}, {"OLD.FIL", "b\r\n"}};
    EXPECT_EQ(dav.fake.files, expected) << static_cast<int>(kind.locks);
    // The right files are not enough: the fake server must also have recorded no violation on the
    // way.
    EXPECT_TRUE(dav.fake.violations.empty());
  }
}

}  // namespace
}  // namespace klovix
