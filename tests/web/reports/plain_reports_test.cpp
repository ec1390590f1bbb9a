// The web teacher view's reader of plain reports against the report reader:
// on every file it takes, its entry is readClassEntry's to the last field,
// and it takes every file the program itself writes.
#include "web/plain_reports.hpp"

#include <gtest/gtest.h>
#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/store/file_store.hpp"

namespace klovix {
namespace {

class ReportDir {
 public:
  ReportDir() {
    dir_ = std::filesystem::temp_directory_path() /
           ("klovix-plain-reports-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  ~ReportDir() { std::filesystem::remove_all(dir_); }
  ReportDir(const ReportDir&) = delete;
  ReportDir& operator=(const ReportDir&) = delete;

  std::string path() const { return dir_.string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path dir_;
};

// The first field in which two records differ, or empty.
std::string recordDifference(const ReportRecord& a, const ReportRecord& b) {
  if (a.date != b.date) return "date " + a.date + " / " + b.date;
  if (a.grade != b.grade) return "grade " + a.grade + " / " + b.grade;
  if (a.score != b.score || a.words != b.words || a.correct != b.correct || a.tries != b.tries ||
      a.wrong != b.wrong)
    return "numbers";
  if (a.wordListFile != b.wordListFile) return "list " + a.wordListFile + " / " + b.wordListFile;
  return {};
}

// The first part of the entries that differs, or empty.
std::string entryDifference(const ClassEntry& plain, const ClassEntry& read) {
  const ClassRow& a = plain.row;
  const ClassRow& b = read.row;
  if (a.student != b.student || a.fileName != b.fileName) return "names";
  if (a.tests != b.tests || plain.report.tests != read.report.tests) return "tests";
  if (a.best != b.best || a.average != b.average || a.trend != b.trend) return "row's scores";
  if (a.note != b.note || plain.report.note != read.report.note) return "notes";
  if (a.last.has_value() != b.last.has_value()) return "last test";
  if (a.last) {
    if (const std::string d = recordDifference(*a.last, *b.last); !d.empty()) return "last: " + d;
  }
  if (plain.report.student != read.report.student) return "report's student";
  if (plain.report.records.size() != read.report.records.size()) return "records kept";
  for (std::size_t i = 0; i < plain.report.records.size(); ++i) {
    const std::string d = recordDifference(plain.report.records[i], read.report.records[i]);
    if (!d.empty()) return "record " + std::to_string(i) + ": " + d;
  }
  return {};
}

// A text field's bytes as a quoted field keeps them: the program's own, any
// byte but a quote, a NUL or a 0x1A, and lengths about the most a field keeps.
rc::Gen<std::string> textBytes() {
  return rc::gen::weightedOneOf<std::string>({
      {6, rc::gen::element<std::string>("12-26-2026", "A+", "B ", "CAT.FIL", "", "AL & CO")},
      {2, rc::gen::container<std::string>(
              rc::gen::element('A', ' ', ',', '\r', '\n', '\t', '\x82', '\xff'))},
      {1, rc::gen::map(rc::gen::inRange(250, 260), [](int n) { return std::string(n, 'W'); })},
  });
}

rc::Gen<std::string> numberBytes() {
  return rc::gen::weightedOneOf<std::string>({
      {8, rc::gen::map(rc::gen::inRange(0, 101), [](int n) { return std::to_string(n); })},
      {1, rc::gen::element<std::string>("0", "0012", "9999999")},
  });
}

// The eight fields of a line as the program writes them.
std::vector<std::string> plainFields() {
  std::vector<std::string> fields = {"\"" + *textBytes() + "\"", "\"" + *textBytes() + "\""};
  for (int i = 0; i < 5; ++i) fields.push_back(*numberBytes());
  fields.push_back("\"" + *textBytes() + "\"");
  return fields;
}

std::string joined(const std::vector<std::string>& fields, const std::string& separator = ",") {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : separator) + field;
  return line + "\r\n";
}

std::string plainLine() { return joined(plainFields()); }

// A line as only a damaged or hand-made file holds it: a number in another
// form, a text unquoted or with a quote, NUL or 0x1A inside, a separator
// doubled or with a blank, the line cut short anywhere.
std::string damagedLine() {
  std::vector<std::string> fields = plainFields();
  switch (*rc::gen::inRange(0, 5)) {
    case 0:
    case 1:
      fields[*rc::gen::inRange<std::size_t>(2, 7)] = *rc::gen::element<std::string>(
          "87.5", "-3", "-0", "+4", "1E3", " 7", "7 ", "", "12345678", "x");
      break;
    case 2: {
      std::string& text = fields[*rc::gen::element<std::size_t>(0, 1, 7)];
      if (*rc::gen::arbitrary<bool>()) {
        text = text.substr(1, text.size() - 2);
      } else {
        text.insert(*rc::gen::inRange<std::size_t>(0, text.size() + 1), 1,
                    *rc::gen::element('"', '\0', '\x1a', ',', ' ', '\r', '\n', '\t'));
      }
      break;
    }
    case 3: return joined(fields, *rc::gen::element<std::string>(",,", " ,", ", ", ""));
    default: {
      const std::string line = joined(fields);
      return line.substr(0, *rc::gen::inRange<std::size_t>(0, line.size()));
    }
  }
  return joined(fields);
}

RC_GTEST_PROP(PlainReports, WhatItTakesIsTheReportReadersEntry, ()) {
  const std::size_t count = *rc::gen::inRange<std::size_t>(0, 80);
  const bool damaged = *rc::gen::arbitrary<bool>();
  // The last line half the time, where a kept record shows every field.
  const std::size_t odd = !damaged ? count + 1
                          : *rc::gen::arbitrary<bool>()
                              ? count
                              : *rc::gen::inRange<std::size_t>(0, count + 1);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += i == odd ? damagedLine() : plainLine();
  if (odd == count) bytes += damagedLine();
  const std::size_t kept = *rc::gen::element<std::size_t>(0, 1, 3, kClassChartTests);
  ReportDir dir;
  dir.write("ANN.RPT", bytes);
  const std::optional<ClassEntry> plain = plainClassEntry(dir.path(), "ANN.RPT", kept);
  RC_CLASSIFY(plain.has_value(), "taken");
  if (!plain) return;
  FileStore files(dir.path());
  RC_ASSERT(entryDifference(*plain, readClassEntry(files, "ANN.RPT", kept)) == "");
}

RC_GTEST_PROP(PlainReports, TakesEveryReportTheProgramWrites, ()) {
  const auto scores = *rc::gen::container<std::vector<int>>(rc::gen::inRange(0, 101));
  std::string bytes;
  for (const int score : scores)
    bytes += "\"01-0" + std::to_string(1 + score % 9) + "-2027\",\"" + (score > 89 ? "A+" : "C ") +
             "\"," + std::to_string(score) + ",12,11,13,2,\"WEEK" + std::to_string(score % 4) +
             ".FIL\"\r\n";
  ReportDir dir;
  dir.write("KIM.RPT", bytes);
  const std::optional<ClassEntry> plain = plainClassEntry(dir.path(), "KIM.RPT", kClassChartTests);
  RC_ASSERT(plain.has_value());
  FileStore files(dir.path());
  RC_ASSERT(entryDifference(*plain, readClassEntry(files, "KIM.RPT", kClassChartTests)) == "");
}

TEST(PlainReports, LeavesAMissingReportToTheReportReader) {
  ReportDir dir;
  EXPECT_FALSE(plainClassEntry(dir.path(), "GONE.RPT", kClassChartTests).has_value());
}

}  // namespace
}  // namespace klovix
