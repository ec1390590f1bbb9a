/*
 * Reads report files as streams and boils each down to a row of the class overview and its last
 * records. readClass goes through the directory's reports; for each, readClassEntry hands
 * readStudentReport a sink that folds every record into the row as it is read. All reports use
 * file number 1 of the store, so one is closed before the next is opened. A failure within a
 * report ends that report alone and becomes its note.
 */
#include "teacher/rows/class_reports.hpp"

#include <algorithm>
#include <cmath>

#include "classfiles/class_directory.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"

namespace klovix {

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
  // The kept records are a ring: the newest takes the place of the oldest.
  std::size_t next = 0;
  try {
    while (!files.atEnd(1)) {
      ReportRecord record = readRecord(files, 1);
      ++report.tests;
      // The sink has to see the record before it is moved into the ring below.
      if (each) each(record);
      if (kept == 0) continue;
      if (report.records.size() < kept) {
        report.records.push_back(std::move(record));
      } else {
        report.records[next] = std::move(record);
        next = (next + 1) % kept;
      }
    }
  } catch (const Failure& failure) {
    // `tests` counts the records that read, so the one that failed is the next.
    report.note = "record " + std::to_string(report.tests + 1) + " cannot be read (" +
                  std::string(errorName(failure.code)) + ")";
  }
  files.close(1);
  // Puts the oldest record first again. With 3 kept of 5, the ring holds records 4, 5, 3 and
  // `next` is 2, which turns into 3, 4, 5. Until the ring has wrapped, `next` is 0 and nothing
  // moves.
  std::rotate(report.records.begin(), report.records.begin() + static_cast<std::ptrdiff_t>(next),
              report.records.end());
  return report;
}

void addToRow(ClassRow& row, const ReportRecord& record) {
  // Must come before the count goes up: the first score is taken as it is, not compared with the
  // default 0.
  row.best = row.tests == 0 ? record.score : std::max(row.best, record.score);
  ++row.tests;
  if (row.trend.size() == kTrendTests) row.trend.erase(row.trend.begin());
  row.trend.push_back(record.score);
  // The average is taken from the trend, so kTrendTests must not fall below kAverageTests. Scores
  // of 80, 85 and 91 add up to 256 and give 85.
  const std::size_t averaged = std::min(kAverageTests, row.trend.size());
  double sum = 0;
  for (std::size_t i = row.trend.size() - averaged; i < row.trend.size(); ++i) sum += row.trend[i];
  row.average = static_cast<float>(std::floor(sum / static_cast<double>(averaged)));
}

ClassEntry readClassEntry(FileStore& files, const std::string& fileName, std::size_t kept) {
  ClassEntry entry;
  // The last record is kept in any case: it is the row's.
  entry.report = readStudentReport(files, fileName, std::max<std::size_t>(kept, 1),
                                   [&entry](const ReportRecord& r) { addToRow(entry.row, r); });
  if (!entry.report.records.empty()) entry.row.last = entry.report.records.back();
  if (kept == 0) entry.report.records.clear();
  entry.row.student = entry.report.student;
  entry.row.fileName = fileName;
  entry.row.note = entry.report.note;
  return entry;
}

std::vector<ClassEntry> readClass(const std::string& directory, std::size_t kept) {
  FileStore files(directory);
  std::vector<ClassEntry> entries;
  for (const std::string& name : classFiles(directory, FileKind::Report)) {
    entries.push_back(readClassEntry(files, name, kept));
  }
  return entries;
}

}  // namespace klovix
