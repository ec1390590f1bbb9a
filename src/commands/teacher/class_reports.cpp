#include "commands/teacher/class_reports.hpp"

#include <algorithm>
#include <cmath>

#include "classfiles/class_directory.hpp"
#include "console/failure.hpp"
#include "console/file_store.hpp"

namespace klovix {

StudentReport readStudentReport(FileStore& files, const std::string& fileName) {
  StudentReport report;
  report.student = fileName.substr(0, fileName.rfind('.'));
  try {
    files.openInput(1, fileName);
  } catch (const Failure& failure) {
    report.note = "cannot be read (" + std::string(errorName(failure.code)) + ")";
    return report;
  }
  try {
    while (!files.atEnd(1)) report.records.push_back(readRecord(files, 1));
  } catch (const Failure& failure) {
    report.note = "record " + std::to_string(report.records.size() + 1) + " cannot be read (" +
                  std::string(errorName(failure.code)) + ")";
  }
  files.close(1);
  return report;
}

std::vector<StudentReport> readClassReports(const std::string& directory) {
  FileStore files(directory);
  std::vector<StudentReport> reports;
  for (const std::string& name : classFiles(directory, FileKind::Report)) {
    reports.push_back(readStudentReport(files, name));
  }
  return reports;
}

ClassRow classRow(const StudentReport& report) {
  ClassRow row;
  row.student = report.student;
  row.note = report.note;
  const std::vector<ReportRecord>& records = report.records;
  row.tests = records.size();
  if (records.empty()) return row;
  row.last = records.back();
  row.best = records.front().score;
  for (const ReportRecord& r : records) row.best = std::max(row.best, r.score);
  const std::size_t averaged = std::min(kAverageTests, records.size());
  double sum = 0;
  for (std::size_t i = records.size() - averaged; i < records.size(); ++i) sum += records[i].score;
  row.average = static_cast<float>(std::floor(sum / static_cast<double>(averaged)));
  for (std::size_t i = records.size() - std::min(kTrendTests, records.size()); i < records.size();
       ++i) {
    row.trend.push_back(records[i].score);
  }
  return row;
}

}  // namespace klovix
