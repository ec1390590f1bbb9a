#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/command_list.hpp"
#include "support/peak_memory.hpp"
#include "support/scenario.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

using testing::Scenario;

// A scenario whose directory is a small file system of its own, so the tests
// can fill it up or make it read-only. Needs root; skipped otherwise.
class SmallDisk : public Scenario {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }

  // Takes every free byte of the disk with a file of its own.
  void fillDisk() {
    std::ofstream filler(dir_ / "FILLER.DAT", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
    filler.close();
    // Whatever the last partial write left: take single bytes until none fits.
    std::ofstream rest(dir_ / "REST.DAT", std::ios::binary);
    while (rest.put('x') && rest.flush()) {
    }
  }

  // Gives `bytes` of the filled disk back.
  void freeBytes(std::uintmax_t bytes) {
    const auto filler = dir_ / "FILLER.DAT";
    std::filesystem::resize_file(filler, std::filesystem::file_size(filler) - bytes);
  }

  void readOnly() {
    ASSERT_EQ(::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  }

  bool mounted_ = false;
};

const std::string kList = "\"CAT\"\r\n\"ICE CREAM\"\r\n";
const std::string kReport = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";

TEST_F(SmallDisk, MakingAListOnANearlyFullDiskKeepsWholeWordsAndTheOtherFiles) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  writeFile("WEEK1.FIL", kList);
  writeFile("KIM.RPT", kReport);
  fillDisk();
  freeBytes(8192);
  // A long list: its words cannot all be written.
  std::string keys = " 1big\r3000\r";
  for (int i = 0; i < 3000; ++i) keys += "abcdefghijklmnopqrstuvwxyz\r";
  display.type(keys);
  display.type("0");
  // The words left after the failure are typed at the menu, which ignores them.
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  const std::string list = readFile("BIG.FIL");
  EXPECT_LT(list.size(), 3000u * 30) << "the disk never filled up";
  // Whole words only: the one that did not fit was taken back.
  const std::string record = "\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"\r\n";
  EXPECT_GT(list.size(), 0u) << "the words before the full disk are kept";
  EXPECT_EQ(list.size() % record.size(), 0u) << list.substr(list.size() - 40);
  for (std::size_t at = 0; at + record.size() <= list.size(); at += record.size()) {
    ASSERT_EQ(list.compare(at, record.size(), record), 0) << "at byte " << at;
  }
  EXPECT_EQ(readFile("WEEK1.FIL"), kList);
  EXPECT_EQ(readFile("KIM.RPT"), kReport);
  EXPECT_EQ(readFile("KLOVIX10.MHZ"), "33\r\n");
}

TEST_F(SmallDisk, AppendingARecordOnAFullDiskLeavesTheReportAsItWas) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  writeFile("ONE.FIL", "\"CAT\"\r\n");
  // An enrolled student's empty report: its first record needs a block the
  // full disk does not have.
  writeFile("KIM.RPT", "");
  fillDisk();
  // A test of a one-word list answered right twice; the record cannot be written.
  display.type(" 6kim\rone\r cat\rcat\r");
  display.type("0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(readFile("KIM.RPT"), "");
}

TEST_F(SmallDisk, AWordLogThatCannotGrowKeepsItsWholeTestsAndTheReportItsRecord) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  writeFile("ONE.FIL", "\"CAT\"\r\n");
  writeFile("WORDLOG.ON", "\"MISSED WORDS ARE KEPT\"\r\n");
  writeFile("KIM.RPT", kReport);
  // Entries up to a few bytes short of the log's memory page: the next test's
  // entry needs a page the full disk does not have; the report's record fits
  // in the page its file has.
  const std::string entry = "\"03-13-1994\",\"09:00:00\",\"ONE.FIL\",\"CAT\",1\r\n";
  std::string log;
  while (log.size() + entry.size() <= 4090) log += entry;
  log.append(4090 - log.size(), ' ');
  writeFile("KIM.WRD", log);
  fillDisk();
  display.type(" 6kim\rone\r cat\rcat\r");
  display.type("k0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(readFile("KIM.WRD"), log);
  const std::string report = readFile("KIM.RPT");
  EXPECT_EQ(report.substr(0, kReport.size()), kReport);
  EXPECT_GT(report.size(), kReport.size()) << "the report's record is written all the same";
}

TEST_F(SmallDisk, ReadOnlyDirectoryKeepsTheChosenSpeedAndRefusesNewFiles) {
  writeFile("WEEK1.FIL", kList);
  readOnly();
  // First run: the speed cannot be saved, yet the menu shows it and does not
  // ask again; making a list fails back to the menu without a message.
  display.type(" 5");
  display.type("1new\r");
  display.type("2week1\rk");
  // Enrolling fails back to the menu too, rather than end the program.
  display.type("5kim\r");
  display.type("0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(at(8, 71, 6), "33 MHZ");
  EXPECT_FALSE(exists("KLOVIX10.MHZ"));
  EXPECT_FALSE(exists("NEW.FIL"));
  EXPECT_FALSE(exists("KIM.RPT"));
  EXPECT_EQ(readFile("WEEK1.FIL"), kList);
}

TEST_F(SmallDisk, SpeedFileThatCannotBeReadOrReplacedDoesNotLoop) {
  std::filesystem::create_directory(dir_ / "KLOVIX10.MHZ");
  display.type(" 4");  // the speed menu once, then the menu with the choice
  display.type("0");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_EQ(at(8, 71, 6), "25 MHZ");
}

using testing::peakKib;

// A file of `head`, then NUL bytes up to `size` (a hole costing no disk),
// then `tail`.
void writeSparse(const std::filesystem::path& path, const std::string& head, off_t size,
                 const std::string& tail) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), size), static_cast<ssize_t>(tail.size()));
  ::close(fd);
}

constexpr off_t kGiB = off_t{1} << 30;
constexpr long kFlatKib = 64 * 1024;

// Sparse files: gigabytes of NUL that cost the small disk nothing.
TEST_F(SmallDisk, ASpeedFileOfGigabytesOfNulStartsWithFlatMemory) {
  writeSparse(dir_ / "KLOVIX10.MHZ", "", 3 * kGiB, "");
  const long before = peakKib();
  // The speed file holds no speed: it is deleted and the speed menu asks.
  display.type(" 50");
  EXPECT_EQ(run(menuCommands()), 0);
  EXPECT_LT(peakKib() - before, kFlatKib);
  EXPECT_EQ(readFile("KLOVIX10.MHZ"), "33\r\n");
}

TEST_F(SmallDisk, AReportWithGigabytesOfNulInANumberFieldListsWithFlatMemory) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  writeSparse(dir_ / "KIM.RPT", "\"03-14-1994\",\"A \",9", 3 * kGiB,
              "5,10,21,22,1,\"WEEK1.FIL\"\r\n");
  const long before = peakKib();
  display.type(" 7kim\r");
  EXPECT_EQ(run(menuCommands()), HeadlessDisplay::kScriptEndStatus);
  EXPECT_LT(peakKib() - before, kFlatKib);
  std::string shown;
  for (int r = 1; r <= 25; ++r) shown += row(r) + "\n";
  EXPECT_NE(shown.find("03-14-1994"), std::string::npos) << shown;
}

TEST_F(SmallDisk, ImportOnAFullDiskKeepsTheOldListAndLeavesNoTemporaryFile) {
  writeFile("WEEK1.FIL", kList);
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(i) + "\n";
  const std::string textPath = (std::filesystem::temp_directory_path() /
                                ("klovix-import-" + std::to_string(::getpid()) + ".txt"))
                                   .string();
  std::ofstream(textPath, std::ios::binary) << text;
  fillDisk();
  std::ostringstream out, err;
  TeacherContext context{.directory = dir_.string(),
                         .out = out,
                         .err = err,
                         .style = {},
                         .makePrinter = {},
                         .printerProblem = {},
                         .openOnDesktop = {}};
  const std::string_view args[] = {"import", "--replace", textPath, "week1"};
  EXPECT_EQ(runTeacherCommand(args, context), 1);
  std::filesystem::remove(textPath);
  EXPECT_EQ(err.str(), "klovix import: cannot write WEEK1.FIL: Disk full\n");
  EXPECT_EQ(readFile("WEEK1.FIL"), kList);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FILLER.DAT", "REST.DAT", "WEEK1.FIL"}));
}

}  // namespace
}  // namespace klovix
