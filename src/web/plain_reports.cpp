#include "web/plain_reports.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "classfiles/report_file.hpp"
#include "console/store/disk_names.hpp"
#include "console/store/field_reader.hpp"

namespace klovix {
namespace {

// A report larger than this is left to the report reader, whose memory stays
// bounded whatever a file holds.
constexpr std::size_t kMostBytes = std::size_t{16} * 1024 * 1024;
// Whole numbers of up to seven digits are exact in a float.
constexpr std::size_t kMostDigits = 7;

// The fields of one line, pointing into the file's bytes.
struct PlainRecord {
  std::string_view date;
  std::string_view grade;
  std::array<float, 5> numbers{};
  std::string_view wordListFile;
};

// Reads the whole regular file at `path` into `bytes`; false for anything
// else, or one larger than kMostBytes.
bool readWhole(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool whole = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
               static_cast<std::size_t>(info.st_size) <= kMostBytes;
  if (whole) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    // A file that changed size while it was read is not read whole.
    char more = 0;
    whole = got == bytes.size() && ::read(fd, &more, 1) == 0;
  }
  ::close(fd);
  return whole;
}

// A reader of one line after another, each field followed by its separator.
class PlainLines {
 public:
  explicit PlainLines(std::string_view bytes) : bytes_(bytes) {}

  bool atEnd() const { return at_ == bytes_.size(); }

  bool record(PlainRecord& out) {
    if (!quoted(out.date, ',') || !quoted(out.grade, ',')) return false;
    for (float& number : out.numbers)
      if (!whole(number)) return false;
    return quoted(out.wordListFile, '\r');
  }

 private:
  // `separator` is a comma, or '\r' for the line end CR LF.
  bool separated(char separator) {
    if (separator == ',') {
      if (at_ >= bytes_.size() || bytes_[at_] != ',') return false;
      ++at_;
      return true;
    }
    if (bytes_.substr(at_, 2) != "\r\n") return false;
    at_ += 2;
    return true;
  }

  bool quoted(std::string_view& text, char separator) {
    if (at_ >= bytes_.size() || bytes_[at_] != '"') return false;
    const std::size_t end = bytes_.find('"', at_ + 1);
    if (end == std::string_view::npos || end - at_ - 1 > kMaxFieldBytes) return false;
    text = bytes_.substr(at_ + 1, end - at_ - 1);
    at_ = end + 1;
    return separated(separator);
  }

  bool whole(float& number) {
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (at_ + digits < bytes_.size() && digits <= kMostDigits) {
      const char c = bytes_[at_ + digits];
      if (c < '0' || c > '9') break;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
    }
    if (digits == 0 || digits > kMostDigits) return false;
    at_ += digits;
    number = static_cast<float>(value);
    return separated(',');
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

ReportRecord reportRecord(const PlainRecord& plain) {
  ReportRecord record;
  record.date = plain.date;
  record.grade = plain.grade;
  record.score = plain.numbers[0];
  record.words = plain.numbers[1];
  record.correct = plain.numbers[2];
  record.tries = plain.numbers[3];
  record.wrong = plain.numbers[4];
  record.wordListFile = plain.wordListFile;
  return record;
}

}  // namespace

std::optional<ClassEntry> plainClassEntry(const std::string& directory, const std::string& fileName,
                                          std::size_t kept) {
  // Kept across reports: a class's reports are read one after another.
  thread_local std::string bytes;
  thread_local std::vector<PlainRecord> records;
  if (!readWhole(directory + "/" + diskName(fileName), bytes)) return std::nullopt;
  // The report reader drops a NUL and stops at a 0x1A; such files are its.
  if (bytes.find_first_of(std::string_view("\0\x1a", 2)) != std::string::npos) return std::nullopt;
  records.clear();
  PlainLines lines(bytes);
  while (!lines.atEnd()) {
    if (!lines.record(records.emplace_back())) return std::nullopt;
  }
  ClassEntry entry;
  ReportRecord scores;
  for (const PlainRecord& plain : records) {
    scores.score = plain.numbers[0];
    addToRow(entry.row, scores);
  }
  // The last record is kept in any case: it is the row's.
  const std::size_t shown = std::min(records.size(), std::max<std::size_t>(kept, 1));
  for (std::size_t i = records.size() - shown; i < records.size(); ++i)
    entry.report.records.push_back(reportRecord(records[i]));
  entry.report.student = fileName.substr(0, fileName.rfind('.'));
  entry.report.tests = records.size();
  if (!entry.report.records.empty()) entry.row.last = entry.report.records.back();
  if (kept == 0) entry.report.records.clear();
  entry.row.student = entry.report.student;
  entry.row.fileName = fileName;
  return entry;
}

}  // namespace klovix
