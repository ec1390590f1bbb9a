#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/peak_memory.hpp"
#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::TeacherCommandTest;

using testing::peakKib;

constexpr long kBoundKib = 32 * 1024;
const std::string kRecord = "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n";

class HostileReports : public TeacherCommandTest {};

// A million empty records (8 MB of commas) kept whole took over a hundred
// megabytes; read as a stream they take what one row and the shown tests
// take, whichever form is asked for.
TEST_F(HostileReports, AMillionEmptyRecordsTakeFlatMemoryInEveryForm) {
  dir_.write("KIM.RPT", std::string(8'000'000, ',') + kRecord);
  const std::string page = (dir_.path() / "page.html").string();
  const std::vector<std::vector<std::string_view>> commands = {{"class"},
                                                               {"class", "--csv"},
                                                               {"class", "--html", page},
                                                               {"student", "kim"},
                                                               {"student", "kim", "--html", page}};
  for (const auto& args : commands) {
    std::vector<std::string_view> line(args);
    SCOPED_TRACE(std::string(args[0]) + (args.size() > 1 ? " " + std::string(args[1]) : ""));
    const long before = peakKib();
    EXPECT_EQ(run(line), 0) << err();
    EXPECT_LT(peakKib() - before, kBoundKib);
  }
  ASSERT_EQ(run({"class", "--csv"}), 0);
  EXPECT_NE(out().find("\r\nKIM,1000001,1994-03-14,WEEK1.FIL,95,A,95,"), std::string::npos)
      << out().substr(0, 300);
}

// Gigabytes of NUL inside a text field, a hole of a sparse file: read past
// in a moment, and the record after it still reads.
TEST_F(HostileReports, AFieldOfGigabytesOfNulIsReadPast) {
  const std::string path = (dir_.path() / "KIM.RPT").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string head = "\"03-14-1994\",\"A \",90,10,21,22,1,\"";
  constexpr off_t kHole = off_t{3} << 30;
  ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  const std::string tail = "\"\r\n" + kRecord;
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), kHole), static_cast<ssize_t>(tail.size()));
  ::close(fd);
  ASSERT_EQ(run({"class", "--csv"}), 0) << err();
  EXPECT_NE(out().find("\r\nKIM,2,1994-03-14,WEEK1.FIL,95,A,95,92,90 95,\r\n"), std::string::npos)
      << out();
  ASSERT_EQ(run({"student", "kim"}), 0) << err();
  EXPECT_EQ(lines(out()).size(), 7u);
}

}  // namespace
}  // namespace klovix
