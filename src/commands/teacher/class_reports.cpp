/*
 * Turns the report files of a class directory into rows for the class overview. readClassRows
 * lists the reports and passes one FileStore through readClassRow for each name, and
 * readStudentReport streams the records to a callback, so a row is built without the whole report
 * being held. The reports share file number 1 of that store, so each must be closed before the
 * next is opened.
 */
#include "commands/teacher/class_reports.hpp"

#include <algorithm>
#include <cmath>

#include "classfiles/class_directory.hpp"
#include "console/failure.hpp"
#include "console/file_store.hpp"

namespace klovix {

// `kept` bounds how many of the newest records the result holds. With 0 only the callback sees
// them, while `tests` still counts them all.
StudentReport readStudentReport(FileStore& files, const std::string& fileName, std::size_t kept,
                                const RecordSink& each) {
  StudentReport report;
  report.student = fileName.substr(0, fileName.rfind('.'));
  try {
    files.openInput(1, fileName);
  } catch (const Failure& failure) {
    report.note = "cannot be read (" + std::string(errorName(failure.code)) + ")";
    return report;
  }
  try {
    while (!files.atEnd(1)) {
      ReportRecord record = readRecord(files, 1);
      ++report.tests;
      // Runs before the record is moved from below.
      if (each) each(record);
      if (kept == 0) continue;
      // Dropping the older half at twice the bound keeps the cost per record flat.
      if (report.records.size() == 2 * kept)
        report.records.erase(report.records.begin(), report.records.begin() + kept);
      report.records.push_back(std::move(record));
    }
  } catch (const Failure& failure) {
    // `tests` counts the records already read, so when reading fails after four good ones the note
    // names record 5.
    report.note = "record " + std::to_string(report.tests + 1) + " cannot be read (" +
                  std::string(errorName(failure.code)) + ")";
  }
  files.close(1);
  // With `kept` 3 and 8 records, the seventh drops 1 to 3, five are left at the end, and this
  // trims them to 6, 7 and 8.
  if (report.records.size() > kept)
    report.records.erase(report.records.begin(), report.records.end() - kept);
  return report;
}

void addToRow(ClassRow& row, const ReportRecord& record) {
  row.best = row.tests == 0 ? record.score : std::max(row.best, record.score);
  ++row.tests;
  if (row.trend.size() == kTrendTests) row.trend.erase(row.trend.begin());
  row.trend.push_back(record.score);
  // Fewer than five tests are averaged over as many as there are. Last scores of 85, 88, 91, 79
  // and 100 sum to 443, and 88.6 is floored to 88.
  const std::size_t averaged = std::min(kAverageTests, row.trend.size());
  double sum = 0;
  for (std::size_t i = row.trend.size() - averaged; i < row.trend.size(); ++i) sum += row.trend[i];
  row.average = static_cast<float>(std::floor(sum / static_cast<double>(averaged)));
  row.last = record;
}

ClassRow readClassRow(FileStore& files, const std::string& fileName) {
  ClassRow row;
  const StudentReport report =
      readStudentReport(files, fileName, 0, [&row](const ReportRecord& r) { addToRow(row, r); });
  row.student = report.student;
  row.fileName = fileName;
  row.note = report.note;
  return row;
}

std::vector<ClassRow> readClassRows(const std::string& directory) {
  FileStore files(directory);
  std::vector<ClassRow> rows;
  for (const std::string& name : classFiles(directory, FileKind::Report)) {
    rows.push_back(readClassRow(files, name));
  }
  return rows;
}

}  // namespace klovix
