/*
 * Drives a FileStore against a real temporary directory and checks both what it leaves on disk,
 * read back through dir_, and the error code of a thrown Failure, which failureOf turns into a
 * plain value. A typical test opens a file number, passes records through it and closes it before
 * looking at the bytes. Full disks, busy files and killed writers are imitated with FileSizeLimit,
 * file locks and planted leftovers. Permission tests run through asUnprivileged, which forks a
 * child when started as root, because file modes do not hold root back.
 */
#include "console/store/file_store.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console/failure.hpp"
#include "console/file_size_limit.hpp"
#include "console/temp_directory.hpp"

namespace klovix {
namespace {

using namespace std::string_literals;
using testing::FileSizeLimit;
using testing::TempDirectory;

// The code an operation fails with, or no code if it succeeds.
std::optional<ErrorCode> failureOf(const std::function<void()>& operation) {
  // Only Failure is turned into a code; an exception of another type passes through and fails the
  // running test.
  try {
    operation();
  } catch (const Failure& f) {
    return f.code;
  }
  return std::nullopt;
}

class FileStoreTest : public ::testing::Test {
 protected:
  // Declared before store_ because the store is built from this directory's path; members are
  // destroyed in reverse order, so the directory also outlives the store.
  TempDirectory dir_;
  FileStore store_{dir_.str()};
};

TEST_F(FileStoreTest, WordListIsWrittenInWriteFormAndReadBack) {
  store_.openOutput(1, "week1.fil");
  store_.writeRecord(1, {"CAT"s});
  store_.writeRecord(1, {"ICE CREAM"s});
  store_.close(1);
  EXPECT_EQ(dir_.read("WEEK1.FIL"), "\"CAT\"\r\n\"ICE CREAM\"\r\n");
  // Quotes and line ends count: 3 + 2 + 2 = 7 bytes for CAT and 9 + 2 + 2 = 13 for ICE CREAM.
  EXPECT_EQ(dir_.read("WEEK1.FIL").size(), 20u);

  store_.openInput(2, "WEEK1.FIL");
  std::vector<std::string> words;
  while (!store_.atEnd(2)) words.push_back(store_.readTextField(2));
  store_.close(2);
  EXPECT_EQ(words, (std::vector<std::string>{"CAT", "ICE CREAM"}));
}

TEST_F(FileStoreTest, TextAndNumberRecordRoundTrip) {
  store_.openOutput(1, "KLOVIX10.MHZ");
  store_.writeRecord(1, {"WEEK1"s, 12.0f});
  store_.writeRecord(1, {-7.0f});
  store_.close(1);
  EXPECT_EQ(dir_.read("KLOVIX10.MHZ"), "\"WEEK1\",12\r\n-7\r\n");

  store_.openInput(1, "KLOVIX10.MHZ");
  EXPECT_EQ(store_.readTextField(1), "WEEK1");
  EXPECT_EQ(store_.readNumberField(1), 12.0f);
  // The first record has no field left, so this read crosses the line end into the second record;
  // a reader need not know how fields were grouped.
  EXPECT_EQ(store_.readNumberField(1), -7.0f);
  EXPECT_TRUE(store_.atEnd(1));
  EXPECT_EQ(failureOf([&] { store_.readNumberField(1); }), ErrorCode::InputPastEnd);
}

TEST_F(FileStoreTest, ReportRecordReadsBackAsTextsAndNumbers) {
  store_.openAppend(1, "KIM.RPT");
  store_.writeRecord(1, {"03-14-1994"s, "A "s, 95.0f, 10.0f, 21.0f, 22.0f, 1.0f, "WEEK1.FIL"s});
  store_.close(1);
  EXPECT_EQ(dir_.read("KIM.RPT"), "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");

  store_.openInput(1, "kim.rpt");
  EXPECT_EQ(store_.readTextField(1), "03-14-1994");
  EXPECT_EQ(store_.readTextField(1), "A ");
  std::vector<float> numbers;
  for (int i = 0; i < 5; ++i) numbers.push_back(store_.readNumberField(1));
  EXPECT_EQ(numbers, (std::vector<float>{95, 10, 21, 22, 1}));
  EXPECT_EQ(store_.readTextField(1), "WEEK1.FIL");
  EXPECT_TRUE(store_.atEnd(1));
}

TEST_F(FileStoreTest, OpenFailures) {
  dir_.write("week2.fil", "\"MADE ELSEWHERE\"\r\n");
  // Opening a FIFO for reading normally waits for a writer. None exists here, so a blocking open
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir_.path() / "PIPE.FIL").c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() / "SUB.FIL"));
  const struct {
    const char* label;
    std::function<void(FileStore&)> open;
    ErrorCode code;
  } cases[] = {
      {"missing file", [](FileStore& s) { s.openInput(1, "NOSUCH.FIL"); }, ErrorCode::FileNotFound},
      {"lower-case file on disk is not the store's",
       [](FileStore& s) { s.openInput(1, "week2.fil"); }, ErrorCode::FileNotFound},
      {"empty name", [](FileStore& s) { s.openInput(1, ""); }, ErrorCode::BadFileNameOrNumber},
      {"nine characters", [](FileStore& s) { s.openOutput(1, "ABCDEFGHI.FIL"); },
       ErrorCode::BadFileName},
      {"wildcard", [](FileStore& s) { s.openAppend(1, "*.RPT"); }, ErrorCode::BadFileName},
      {"path outside", [](FileStore& s) { s.openOutput(1, "../X.FIL"); }, ErrorCode::BadFileName},
      {"file number 0", [](FileStore& s) { s.openInput(0, "A.FIL"); },
       ErrorCode::BadFileNameOrNumber},
      {"file number 3", [](FileStore& s) { s.openOutput(3, "A.FIL"); },
       ErrorCode::BadFileNameOrNumber},
      {"a FIFO never blocks the reader", [](FileStore& s) { s.openInput(1, "PIPE.FIL"); },
       ErrorCode::PathFileAccessError},
      {"a directory for input", [](FileStore& s) { s.openInput(1, "SUB.FIL"); },
       ErrorCode::PathFileAccessError},
      {"a directory for output", [](FileStore& s) { s.openOutput(1, "SUB.FIL"); },
       ErrorCode::PathFileAccessError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(failureOf([&] { c.open(store_); }), c.code);
    // Frees the number should an open have succeeded against expectation, so that one wrong case
    // does not make the next report a file already open.
    store_.closeAll();
  }
  // The overlong name must be refused outright, neither created as given nor cut down to its first
  // eight characters.
  EXPECT_FALSE(dir_.exists("ABCDEFGHI.FIL"));
  EXPECT_FALSE(dir_.exists("ABCDEFGH.FIL"));
}

TEST_F(FileStoreTest, NumbersInUseAndWrongDirection) {
  dir_.write("A.FIL", "\"X\"\r\n");
  store_.openInput(1, "A.FIL");
  EXPECT_EQ(failureOf([&] { store_.openInput(1, "A.FIL"); }), ErrorCode::FileAlreadyOpen);
  // A number open for input cannot be written to, and gives the same code as number 2, which is
  // not open at all.
  EXPECT_EQ(failureOf([&] { store_.writeRecord(1, {"Y"s}); }), ErrorCode::BadFileNameOrNumber);
  EXPECT_EQ(failureOf([&] { store_.readTextField(2); }), ErrorCode::BadFileNameOrNumber);
  store_.openOutput(2, "B.FIL");
  EXPECT_EQ(failureOf([&] { store_.atEnd(2); }), ErrorCode::BadFileNameOrNumber);
  store_.closeAll();
  // Closing a number that is no longer open is not an error, so clean-up code may close without
  // asking first.
  EXPECT_EQ(failureOf([&] { store_.close(1); }), std::nullopt);
  store_.openInput(1, "A.FIL");
  EXPECT_EQ(store_.readTextField(1), "X");
}

TEST_F(FileStoreTest, OpenForOutputEmptiesAnExistingFile) {
  dir_.write("OLD.FIL", "\"ONE\"\r\n\"TWO\"\r\n");
  store_.openOutput(1, "old.fil");
  store_.close(1);
  EXPECT_EQ(dir_.read("OLD.FIL"), "");
}

TEST_F(FileStoreTest, AppendFindsTheEndOfTheData) {
  const std::string line = "\"A\"\r\n";
  // With 200 bytes after it, the mark lies outside the last 128 bytes of the file and must be
  // treated as ordinary data.
  const std::string padding(200, 'x');
  const struct {
    const char* label;
    std::string before;
    std::string after;
  } cases[] = {
      {"missing file is created", "", "\"NEW\"\r\n"},
      {"plain end", line, line + "\"NEW\"\r\n"},
      {"end mark replaced", line + "\x1A", line + "\"NEW\"\r\n"},
      {"first of several marks, rest cut off", line + "\x1A\x1A\x1A", line + "\"NEW\"\r\n"},
      {"mark followed by stray bytes", line + "\x1Ajunk\r\n", line + "\"NEW\"\r\n"},
      {"mark before the last 128 bytes is left alone", line + "\x1A" + padding,
       line + "\x1A" + padding + "\"NEW\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // An empty `before` means that no file is made, which leaves the creating to openAppend.
    if (!c.before.empty()) dir_.write("KIM.RPT", c.before);
    store_.openAppend(1, "KIM.RPT");
    store_.writeRecord(1, {"NEW"s});
    store_.close(1);
    EXPECT_EQ(dir_.read("KIM.RPT"), c.after);
    // Removes this case's file so that the next one starts with no report in the directory.
    store_.deleteFile("KIM.RPT");
  }
}

TEST_F(FileStoreTest, AppendWithoutARecordLeavesTheFileAsItWas) {
  dir_.write("KIM.RPT", "\"A\"\r\n\x1A\x1A");
  // Opening alone must not cut off the end marks; they give way only when a record is written over
  // them.
  store_.openAppend(1, "KIM.RPT");
  store_.close(1);
  EXPECT_EQ(dir_.read("KIM.RPT"), "\"A\"\r\n\x1A\x1A");
}

TEST_F(FileStoreTest, AppendThatDoesNotFitLeavesTheOldFile) {
  // Five bytes of data and five end marks, 10 bytes in all. The new record is 45 bytes and starts
  // at offset 5, over the first mark, so it would need 50 bytes where the limit below allows 12. A
  // part-written record has therefore already overwritten marks, and restoring the file means
  // putting those back as well as cutting the length.
  const std::string before = "\"A\"\r\n\x1A\x1A\x1A\x1A\x1A";
  dir_.write("KIM.RPT", before);
  store_.openAppend(1, "KIM.RPT");
  {
    FileSizeLimit limit(before.size() + 2);
    EXPECT_EQ(failureOf([&] {
                store_.writeRecord(
                    1, {"03-14-1994"s, "A "s, 95.0f, 10.0f, 21.0f, 22.0f, 1.0f, "WEEK1.FIL"s});
              }),
              ErrorCode::DiskFull);
  }
  store_.close(1);
  EXPECT_EQ(dir_.read("KIM.RPT"), before);
}

TEST_F(FileStoreTest, OutputThatDoesNotFitFailsAtWriteOrClose) {
  store_.openOutput(1, "BIG.FIL");
  std::optional<ErrorCode> code;
  {
    FileSizeLimit limit(1000);
    // Each record takes 8 bytes, so 125 of them fill the 1000 allowed. Output may be held in
    // memory for a while, so the failure can surface at a later write or only at the close; the
    // loop stops at the first code it gets.
    for (int i = 0; i < 100000 && !code; ++i) {
      code = failureOf([&] { store_.writeRecord(1, {"WORD"s}); });
    }
    if (!code) code = failureOf([&] { store_.close(1); });
  }
  EXPECT_EQ(code, ErrorCode::DiskFull);
  store_.closeAll();
  // After the failure and closeAll, both the number and the name must be usable again.
  EXPECT_EQ(failureOf([&] { store_.openOutput(1, "BIG.FIL"); }), std::nullopt);
}

TEST_F(FileStoreTest, DeleteTakesTheNameLiterally) {
  dir_.write("WEEK1.FIL", "");
  // Expanded as a pattern, this would match WEEK1.FIL; the check further down that the file still
  // exists guards against that.
  EXPECT_EQ(failureOf([&] { store_.deleteFile("*.FIL"); }), ErrorCode::BadFileName);
  EXPECT_EQ(failureOf([&] { store_.deleteFile("WEEK?.FIL"); }), ErrorCode::BadFileName);
  EXPECT_EQ(failureOf([&] { store_.deleteFile("WEEK2.FIL"); }), ErrorCode::FileNotFound);
  EXPECT_TRUE(dir_.exists("WEEK1.FIL"));
  store_.deleteFile("week1.fil");
  EXPECT_FALSE(dir_.exists("WEEK1.FIL"));
  ASSERT_TRUE(std::filesystem::create_directory(dir_.path() / "SUB.FIL"));
  EXPECT_EQ(failureOf([&] { store_.deleteFile("SUB.FIL"); }), ErrorCode::PathFileAccessError);
}

TEST_F(FileStoreTest, CreateExclusiveNeverEmptiesAnExistingFile) {
  dir_.write("KIM.RPT", "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");
  // An existing file is reported by the return value, not by a Failure; a malformed name, as in
  // the last line of this test, does throw.
  EXPECT_FALSE(store_.createExclusive("kim.rpt"));
  EXPECT_EQ(dir_.read("KIM.RPT"), "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");
  EXPECT_TRUE(store_.createExclusive("lee.rpt"));
  EXPECT_TRUE(dir_.exists("LEE.RPT"));
  EXPECT_EQ(dir_.read("LEE.RPT"), "");
  EXPECT_EQ(failureOf([&] { store_.createExclusive("TOOLONGNAME.RPT"); }), ErrorCode::BadFileName);
}

TEST_F(FileStoreTest, OpenNewTakesOnlyANameNoEntryHas) {
  ASSERT_TRUE(store_.openNew(1, "week2.fil"));
  store_.writeRecord(1, {"CAT"s});
  EXPECT_EQ(dir_.read("WEEK2.FIL"), "\"CAT\"\r\n") << "each record is in the file at once";
  EXPECT_FALSE(store_.openNew(2, "WEEK2.FIL"));
  store_.close(1);
  // The link points at nothing, yet its name is taken. An open that followed it would create
  // `nowhere`, which the check below rules out.
  std::filesystem::create_symlink(dir_.path() / "nowhere", dir_.path() / "WEEK3.FIL");
  EXPECT_FALSE(store_.openNew(1, "WEEK3.FIL"));
  EXPECT_FALSE(store_.createExclusive("WEEK3.FIL"));
  EXPECT_FALSE(dir_.exists("nowhere"));
  // The number stays free after a name that was taken.
  EXPECT_TRUE(store_.openNew(1, "WEEK4.FIL"));
  store_.close(1);
}

// Reading may follow a link; writing never does, so no write leaves the directory.
TEST_F(FileStoreTest, NoWriteFollowsASymbolicLink) {
  dir_.write("target", "KEEP\r\n");
  std::filesystem::create_symlink(dir_.path() / "target", dir_.path() / "LINK.RPT");
  store_.openInput(1, "LINK.RPT");
  EXPECT_EQ(store_.readTextField(1), "KEEP");
  store_.close(1);
  EXPECT_EQ(failureOf([&] { store_.openOutput(1, "LINK.RPT"); }), ErrorCode::PathNotFound);
  EXPECT_EQ(failureOf([&] { store_.openAppend(1, "LINK.RPT"); }), ErrorCode::PathNotFound);
  EXPECT_EQ(dir_.read("target"), "KEEP\r\n");
}

// Another program that keeps the report locked (a hung session on a shared
// directory, say) makes the append fail after a few seconds, not skip the lock.
TEST_F(FileStoreTest, AppendFailsWhenTheReportStaysLocked) {
  const std::string old = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";
  dir_.write("KIM.RPT", old);
  const int other = ::open((dir_.path() / "KIM.RPT").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  // Open-file-description locks belong to the open file, not to the process, so this one conflicts
  // with the store's descriptor even though both live in the same process. The braces zero the
  // other members: a length of 0 reaches to the end of the file however far it grows, and l_pid
  // must be 0 for these locks.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_SETLK, &lock), 0);
  // The open succeeds in spite of the lock; the conflict shows only when a record is to be
  // written.
  store_.openAppend(1, "KIM.RPT");
  EXPECT_EQ(failureOf([&] { store_.writeRecord(1, {"LATE"s}); }), ErrorCode::PermissionDenied);
  store_.close(1);
  ::close(other);
  EXPECT_EQ(dir_.read("KIM.RPT"), old);
}

TEST_F(FileStoreTest, FieldsKeepAtMost255Bytes) {
  // Each field tests the limit differently: a quoted text of 1000 bytes, a number followed by 300
  // stray letters, a word behind 400 tabs and an unquoted text of 300 bytes. The final END proves
  // that whatever was cut off did not spill into the next field.
  dir_.write("LONG.FIL", "\"" + std::string(1000, 'A') + "\",12" + std::string(300, 'x') + "," +
                             std::string(400, '\t') + "CAT," + std::string(300, 'B') +
                             "\r\n\"END\"");
  store_.openInput(1, "LONG.FIL");
  EXPECT_EQ(store_.readTextField(1), std::string(255, 'A'));
  EXPECT_EQ(store_.readNumberField(1), 12.0f);
  EXPECT_EQ(store_.readTextField(1), "CAT") << "leading tabs take no room";
  EXPECT_EQ(store_.readTextField(1), std::string(255, 'B'));
  EXPECT_EQ(store_.readTextField(1), "END") << "the rest of a long field is read past";
  EXPECT_TRUE(store_.atEnd(1));
}

// The names in the directory, hidden ones included.
std::vector<std::string> entriesOf(const TempDirectory& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // The directory iterator gives entries in no fixed order, so they are sorted to compare with a
  // written-out list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FileStoreTest, ReplacementAppearsWholeUnderItsNameOnlyAtCommit) {
  const std::string old = "\"OLD\"\r\n";
  dir_.write("WEEK1.FIL", old);

  store_.openReplacement(1, "week1.fil");
  store_.writeRecord(1, {"CAT"s});
  EXPECT_EQ(dir_.read("WEEK1.FIL"), old);
  // A refused commit still ends the replacement: number 1 is opened again just below without a
  // close in between.
  EXPECT_FALSE(store_.commitReplacement(1, Overwrite::No));
  EXPECT_EQ(dir_.read("WEEK1.FIL"), old);

  store_.openReplacement(1, "week1.fil");
  store_.writeRecord(1, {"CAT"s});
  EXPECT_TRUE(store_.commitReplacement(1, Overwrite::Yes));
  EXPECT_EQ(dir_.read("WEEK1.FIL"), "\"CAT\"\r\n");

  store_.openReplacement(2, "WEEK2.FIL");
  store_.writeRecord(2, {"ICE CREAM"s});
  EXPECT_TRUE(store_.commitReplacement(2, Overwrite::No));
  EXPECT_EQ(dir_.read("WEEK2.FIL"), "\"ICE CREAM\"\r\n");

  // Closed without a commit: nothing changes.
  store_.openReplacement(1, "WEEK2.FIL");
  store_.writeRecord(1, {"DOG"s});
  store_.close(1);
  EXPECT_EQ(dir_.read("WEEK2.FIL"), "\"ICE CREAM\"\r\n");
  EXPECT_EQ(entriesOf(dir_), (std::vector<std::string>{"WEEK1.FIL", "WEEK2.FIL"}));
  // The close above gave up the replacement and freed the number, so there is nothing left to
  // commit.
  EXPECT_EQ(failureOf([&] { store_.commitReplacement(1, Overwrite::Yes); }),
            ErrorCode::BadFileNameOrNumber);
  // The name is checked before anything is left on disk; the listing that follows would show a
  // stray temporary file.
  EXPECT_EQ(failureOf([&] { store_.openReplacement(1, "WEEK1.FIL.X"); }), ErrorCode::BadFileName);
  EXPECT_EQ(entriesOf(dir_), (std::vector<std::string>{"WEEK1.FIL", "WEEK2.FIL"}));
}

TEST_F(FileStoreTest, ReplacementThatDoesNotFitLeavesTheOldFileAndNoTemporary) {
  const std::string old = "\"OLD\"\r\n";
  dir_.write("WEEK1.FIL", old);
  store_.openReplacement(1, "WEEK1.FIL");
  std::optional<ErrorCode> code;
  {
    FileSizeLimit limit(1000);
    for (int i = 0; i < 100000 && !code; ++i) {
      code = failureOf([&] { store_.writeRecord(1, {"WORD"s}); });
    }
    // If every record was accepted into memory, the commit has to report the full disk, since it
    // must not put an incomplete file under the name.
    if (!code) code = failureOf([&] { store_.commitReplacement(1, Overwrite::Yes); });
  }
  EXPECT_EQ(code, ErrorCode::DiskFull);
  store_.closeAll();
  EXPECT_EQ(dir_.read("WEEK1.FIL"), old);
  EXPECT_EQ(entriesOf(dir_), std::vector<std::string>{"WEEK1.FIL"});
}

TEST_F(FileStoreTest, ATextRecordIsWrittenAsTheRecordOfOneTextItem) {
  // The samples cover a plain word, a comma with outer spaces, the empty string and a text of 255
  // bytes, the most a field gives back when read.
  for (const std::string& text : {"CAT"s, " ICE,CREAM "s, ""s, std::string(255, 'X')}) {
    store_.openOutput(1, "ITEMS.FIL");
    store_.writeRecord(1, {text});
    store_.close(1);
    store_.openOutput(1, "TEXT.FIL");
    store_.writeTextRecord(1, text);
    store_.close(1);
    EXPECT_EQ(dir_.read("TEXT.FIL"), dir_.read("ITEMS.FIL"));
  }
}

// A writer killed before its rename leaves its temporary file; the next
// replacement removes such leftovers, but never one that a writer still
// holds locked, nor anything that only looks like one.
TEST_F(FileStoreTest, ReplacementRemovesOnlyUnlockedLeftoverTemporaries) {
  // A leftover is recognised by the prefix followed by exactly eight upper-case letters or digits,
  // and it must be a regular file. So `short` and `abcdefgh` stay because of their spelling, and
  // DIRECTRY stays because it is a directory.
  dir_.write(".KLOVIX-ABCDEFGH", "\"LEFT\"\r\n");  // killed writer
  dir_.write(".KLOVIX-01234567", "\"BUSY\"\r\n");  // writer at work
  dir_.write(".KLOVIX-short", "");                 // not of the store's making
  dir_.write(".KLOVIX-abcdefgh", "");
  std::filesystem::create_directory(dir_.path() / ".KLOVIX-DIRECTRY");
  const int busy = ::open((dir_.path() / ".KLOVIX-01234567").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(busy, F_OFD_SETLK, &lock), 0);

  store_.openReplacement(1, "WEEK1.FIL");
  store_.writeRecord(1, {"CAT"s});
  EXPECT_TRUE(store_.commitReplacement(1, Overwrite::No));
  EXPECT_EQ(entriesOf(dir_),
            (std::vector<std::string>{".KLOVIX-01234567", ".KLOVIX-DIRECTRY", ".KLOVIX-abcdefgh",
                                      ".KLOVIX-short", "WEEK1.FIL"}));
  ::close(busy);
  // Closing `busy` released its lock, so the clean-up now takes .KLOVIX-01234567 too. The
  // replacement itself is closed without a commit and leaves neither WEEK2.FIL nor a temporary
  // file.
  store_.openReplacement(1, "WEEK2.FIL");
  store_.close(1);
  EXPECT_EQ(entriesOf(dir_), (std::vector<std::string>{".KLOVIX-DIRECTRY", ".KLOVIX-abcdefgh",
                                                       ".KLOVIX-short", "WEEK1.FIL"}));
}

// While a replacement is being written its temporary file stays locked, so a
// second writer's clean-up leaves it alone.
TEST_F(FileStoreTest, AReplacementBeingWrittenSurvivesAnotherWritersCleanUp) {
  store_.openReplacement(1, "WEEK1.FIL");
  store_.writeRecord(1, {"CAT"s});
  // A second store on the same directory plays the other writer. Its clean-up runs while the first
  // store's temporary file is still uncommitted, and the first commit can succeed only if that
  // file survived.
  FileStore other(dir_.str());
  other.openReplacement(1, "WEEK2.FIL");
  other.writeRecord(1, {"DOG"s});
  EXPECT_TRUE(other.commitReplacement(1, Overwrite::No));
  EXPECT_TRUE(store_.commitReplacement(1, Overwrite::No));
  EXPECT_EQ(dir_.read("WEEK1.FIL"), "\"CAT\"\r\n");
  EXPECT_EQ(entriesOf(dir_), (std::vector<std::string>{"WEEK1.FIL", "WEEK2.FIL"}));
}

// Where even a read-only file or directory stays writable, the permission
// tests mean nothing.
bool writable(const std::filesystem::path& path) { return ::access(path.c_str(), W_OK) == 0; }

constexpr uid_t kNobody = 65534;
// Kept apart from 0 for success and 1 for failure, so the parent can tell a skipped child from a
// failed one.
constexpr int kChildSkipped = 2;

// Runs `checks` as a user whom permissions bind. As root, that is a child
// process that has become the user nobody, to whom `dir` and its files are
// given first; the child prints its failures, and its exit status tells the
// test how it went.
void asUnprivileged(const std::filesystem::path& dir, const std::function<void()>& checks) {
  if (::geteuid() != 0) {
    checks();
    return;
  }
  // The files change hands before the fork, while the process is still root. As their owner, the
  // child can then change their modes itself inside `checks`.
  ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    ASSERT_EQ(::chown(entry.path().c_str(), kNobody, kNobody), 0);
  }
  // Output still buffered at the fork would be copied into the child and printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The user id goes last: once it is given up, the process no longer has the right to change
    // its groups.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      std::perror("giving up root");
      // _Exit ends the child without running destructors or exit handlers, so the child neither
      // tears down the fixture the parent still uses nor carries on with the remaining tests. It
      // need not flush stdio either, hence the explicit fflush before the other exits.
      std::_Exit(1);
    }
    // A directory nobody cannot reach would fail every operation, and the
    // checks would hold for the wrong reason.
    if (::access(dir.c_str(), R_OK | X_OK) != 0) {
      std::printf("the user nobody cannot reach %s\n", dir.c_str());
      std::fflush(nullptr);
      std::_Exit(kChildSkipped);
    }
    checks();
    std::fflush(nullptr);
    // GTEST_SKIP inside `checks` only returns from that callable, so the outcome has to be asked
    // for here and passed on as an exit status.
    if (::testing::Test::IsSkipped()) std::_Exit(kChildSkipped);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so that counts as a failure of its own.
  ASSERT_TRUE(WIFEXITED(status));
  const int childStatus = WEXITSTATUS(status);
  if (childStatus == kChildSkipped) GTEST_SKIP() << "as the user nobody (above)";
  EXPECT_EQ(childStatus, 0) << "the checks failed as the user nobody (above)";
}

TEST_F(FileStoreTest, ReadOnlyDirectory) {
  dir_.write("KIM.RPT", "");
  asUnprivileged(dir_.path(), [&] {
    // Read and search permission remain, so entries can be listed and reached, but without write
    // permission none can be added or removed.
    std::filesystem::permissions(
        dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    if (writable(dir_.path())) {
      GTEST_SKIP() << "permissions are not enforced for this user: a read-only directory stays "
                      "writable";
    }
    EXPECT_EQ(failureOf([&] { store_.openOutput(1, "NEW.FIL"); }), ErrorCode::PathFileAccessError);
    EXPECT_EQ(failureOf([&] { store_.createExclusive("NEW.RPT"); }),
              ErrorCode::PathFileAccessError);
    EXPECT_EQ(failureOf([&] { store_.deleteFile("KIM.RPT"); }), ErrorCode::PathFileAccessError);
    EXPECT_EQ(store_.listing("*.RPT").entries.size(), 1u);
  });
}

TEST_F(FileStoreTest, WriteProtectedFileIsNotDeleted) {
  dir_.write("KIM.RPT", "");
  asUnprivileged(dir_.path(), [&] {
    // On POSIX systems removing a file needs write permission on its directory, not on the file.
    // The directory stays writable here, so the refusal has to come from the store's own look at
    // the file.
    std::filesystem::permissions(dir_.path() / "KIM.RPT", std::filesystem::perms::owner_read);
    if (writable(dir_.path() / "KIM.RPT")) {
      GTEST_SKIP() << "permissions are not enforced for this user: a read-only file stays "
                      "writable";
    }
    EXPECT_EQ(failureOf([&] { store_.deleteFile("KIM.RPT"); }), ErrorCode::PathFileAccessError);
    EXPECT_TRUE(dir_.exists("KIM.RPT"));
  });
}

TEST_F(FileStoreTest, LargeWordListRoundTrip) {
  constexpr int kWords = 100000;
  store_.openOutput(1, "BIG.FIL");
  for (int i = 0; i < kWords; ++i) store_.writeRecord(1, {"WORD " + std::to_string(i)});
  store_.close(1);

  store_.openInput(1, "BIG.FIL");
  int count = 0;
  bool inOrder = true;
  while (!store_.atEnd(1)) {
    inOrder = inOrder && store_.readTextField(1) == "WORD " + std::to_string(count);
    ++count;
  }
  EXPECT_EQ(count, kWords);
  EXPECT_TRUE(inOrder);
}

TEST_F(FileStoreTest, RandomBytesNeverBreakTheReaders) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(1994);
  std::string garbage(256 * 1024, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xFF);
  // Without 0x1A the whole file is read, not only the bytes before the first mark.
  for (char& c : garbage) c = c == '\x1A' ? 'Z' : c;
  dir_.write("JUNK.FIL", garbage);
  for (bool numbers : {false, true}) {
    store_.openInput(1, "JUNK.FIL");
    std::size_t fields = 0;
    while (!store_.atEnd(1)) {
      const auto code = failureOf([&] {
        if (numbers) {
          store_.readNumberField(1);
        } else {
          store_.readTextField(1);
        }
      });
      if (code) {
        // Running out of input is the one failure accepted: atEnd may still say no when the bytes
        // that remain do not make up another field.
        EXPECT_EQ(code, ErrorCode::InputPastEnd);
        break;
      }
      ++fields;
    }
    // Guards against a pass that proves nothing because the loop broke off after a few fields.
    EXPECT_GT(fields, 1000u);
    store_.close(1);
  }
}

}  // namespace
}  // namespace klovix
