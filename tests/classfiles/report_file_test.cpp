/*
 * Checks how report records are appended to a class file and read back, down to the bytes on disk.
 * The fixture gives each test its own directory with a FileStore on it, and the tests share file
 * number 1, which must be closed before it is opened again. Beyond plain records they cover a file
 * with an end mark, a record cut short and a writer killed at its work.
 */
#include "classfiles/report_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/temp_directory.hpp"
#include "support/report_records.hpp"

namespace klovix {
namespace {

using testing::kReportLine;
using testing::TempDirectory;

// Written out, this record must give exactly kReportLine, so the two have to change together.
const ReportRecord kWeek1{"03-14-1994", "A ", 95, 10, 21, 22, 1, "WEEK1.FIL"};

TEST(ReportFileName, UpperCasesAndAddsTheExtension) {
  EXPECT_EQ(reportFileName("kim"), "KIM.RPT");
  EXPECT_EQ(reportFileName("Jo-9_x"), "JO-9_X.RPT");
}

class ReportFile : public ::testing::Test {
 protected:
  // Opens the file anew for each record, because appendRecord closes it.
  void append(const ReportRecord& record) {
    files.openAppend(1, "KIM.RPT");
    appendRecord(files, 1, record);
  }

  // Declared before files, which is built from its path. Members are destroyed in reverse order,
  // so the store goes before its directory.
  TempDirectory dir;
  FileStore files{dir.str()};
};

TEST_F(ReportFile, AppendWritesOneLineInWriteFormAndCloses) {
  append(kWeek1);
  EXPECT_EQ(dir.read("KIM.RPT"), kReportLine);
  // The number is free again: appendRecord closed the file.
  EXPECT_NO_THROW(files.openInput(1, "KIM.RPT"));
}

TEST_F(ReportFile, AppendGoesAfterTheRecordsAlreadyThere) {
  dir.write("KIM.RPT", kReportLine);
  append({"03-15-1994", "A+", 100, 10, 20, 20, 0, "WEEK1.FIL"});
  EXPECT_EQ(dir.read("KIM.RPT"),
            kReportLine + "\"03-15-1994\",\"A+\",100,10,20,20,0,\"WEEK1.FIL\"\r\n");
}

TEST_F(ReportFile, ReadGivesBackEveryFieldWithTheGradesBlank) {
  dir.write("KIM.RPT", kReportLine + "\"03-21-1994\",\"F \",60,10,20,33,13,\"WEEK2.FIL\"\r\n");
  files.openInput(1, "KIM.RPT");
  const ReportRecord first = readRecord(files, 1);
  EXPECT_EQ(first.date, "03-14-1994");
  // The grade is two characters wide, and its trailing blank must survive the reading.
  EXPECT_EQ(first.grade, "A ");
  EXPECT_EQ(first.score, 95);
  EXPECT_EQ(first.words, 10);
  EXPECT_EQ(first.correct, 21);
  EXPECT_EQ(first.tries, 22);
  EXPECT_EQ(first.wrong, 1);
  EXPECT_EQ(first.wordListFile, "WEEK1.FIL");
  EXPECT_FALSE(files.atEnd(1));
  const ReportRecord second = readRecord(files, 1);
  EXPECT_EQ(second.grade, "F ");
  EXPECT_EQ(second.wrong, 13);
  EXPECT_EQ(second.wordListFile, "WEEK2.FIL");
  EXPECT_TRUE(files.atEnd(1));
}

TEST_F(ReportFile, EndMarkEndsTheDataAndIsReplacedByTheNextRecord) {
  // 0x1A is Ctrl-Z, the end-of-file mark of DOS text files.
  dir.write("KIM.RPT", kReportLine + "\x1A");
  files.openInput(1, "KIM.RPT");
  readRecord(files, 1);
  EXPECT_TRUE(files.atEnd(1));
  files.close(1);

  // The record has to take the mark's place. Written behind it, the record would lie past the
  // point where reading stops.
  append({"03-15-1994", "B-", 80, 10, 20, 25, 5, "WEEK2.FIL"});
  EXPECT_EQ(dir.read("KIM.RPT"),
            kReportLine + "\"03-15-1994\",\"B-\",80,10,20,25,5,\"WEEK2.FIL\"\r\n");
}

TEST_F(ReportFile, RecordCutShortFailsWithInputPastEnd) {
  // The line holds four of the eight fields, so the file ends while the fifth is wanted.
  dir.write("KIM.RPT", "\"03-14-1994\",\"A \",95,10\r\n");
  files.openInput(1, "KIM.RPT");
  try {
    readRecord(files, 1);
    FAIL() << "a record of four fields was read whole";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code, ErrorCode::InputPastEnd);
  }
}

// A test killed while it appends must never leave half a record behind: the
// listing would fail on it and hide every later record.
TEST_F(ReportFile, KilledWhileAppendingLeavesOnlyWholeRecords) {
  const std::filesystem::path report = dir.path() / "KIM.RPT";
  constexpr std::size_t kKills = 5;
  for (std::size_t round = 1; round <= kKills; ++round) {
    const std::uintmax_t before =
        std::filesystem::exists(report) ? std::filesystem::file_size(report) : 0;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Nothing may escape into the child's copy of the test runner. _exit leaves without the exit
      // handlers and buffered output inherited from the parent.
      try {
        FileStore own(dir.str());
        for (;;) {
          own.openAppend(1, "KIM.RPT");
          appendRecord(own, 1, kWeek1);
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    // Let some records land before the kill, so that it strikes mid-stream.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for at least 20 new records. The deadline keeps a child that cannot write from hanging
    // the test.
    while ((!std::filesystem::exists(report) ||
            std::filesystem::file_size(report) < before + 20 * kReportLine.size()) &&
           std::chrono::steady_clock::now() < giveUp) {
      // The pause grows from 100 to 500 microseconds over the rounds, which varies the moment of
      // the kill.
      std::this_thread::sleep_for(std::chrono::microseconds(100 * round));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    // Once the child is reaped it can write no more, so the next round measures a file at rest.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself";
  }

  const std::uintmax_t bytes = std::filesystem::file_size(report);
  // Five rounds of at least 20 records make 100 lines; fewer mean that a round hit its deadline or
  // that records were lost.
  ASSERT_GE(bytes, kKills * 20 * kReportLine.size());
  // All lines have the same length, so a remainder betrays a partial one. The reading below also
  // finds damage that leaves the total length a multiple.
  EXPECT_EQ(bytes % kReportLine.size(), 0u) << bytes << " bytes";
  files.openInput(1, "KIM.RPT");
  std::uintmax_t records = 0;
  while (!files.atEnd(1)) {
    const ReportRecord r = readRecord(files, 1);
    ASSERT_EQ(r.wordListFile, "WEEK1.FIL") << "record " << records + 1;
    ASSERT_EQ(r.wrong, 1) << "record " << records + 1;
    ++records;
  }
  EXPECT_EQ(records, bytes / kReportLine.size());
}

}  // namespace
}  // namespace klovix
