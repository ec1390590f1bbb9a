#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "classfiles/report_file.hpp"

namespace klovix {

class FileStore;

// The most tests a student's table or chart shows: a report may grow without
// bound, what is drawn of it may not.
inline constexpr std::size_t kShownTests = 500;

// One student's report as far as it reads.
struct StudentReport {
  std::string student;                // the report's name without .RPT
  std::vector<ReportRecord> records;  // the last records read, oldest first
  std::size_t tests = 0;              // every record that read
  // Why reading stopped before the end (a record cut short, say), or empty.
  std::string note;

  // The tests read but not kept, all before the kept ones.
  std::size_t leftOut() const { return tests - records.size(); }
};

// Handed each record as the report is read.
using RecordSink = std::function<void(const ReportRecord&)>;

// Reads the report `fileName` with the report reader as a stream, keeping
// the last `kept` records and handing every one to `each` (when given); a
// failure becomes the note, never an exception. Memory stays bounded by
// `kept` whatever the file holds.
StudentReport readStudentReport(FileStore& files, const std::string& fileName,
                                std::size_t kept = kShownTests, const RecordSink& each = {});

// One line of the class overview.
struct ClassRow {
  std::string student;
  std::string fileName;
  std::size_t tests = 0;
  std::optional<ReportRecord> last;
  float best = 0;            // meaningful when tests > 0
  float average = 0;         // of the last five scores, rounded down
  std::vector<float> trend;  // the last ten scores, oldest first
  std::string note;
  // Whether the student has taken the class's assigned list since it was
  // assigned; set by the overview when a list is assigned.
  bool tookAssigned = false;
};

inline constexpr std::size_t kAverageTests = 5;
inline constexpr std::size_t kTrendTests = 10;

// Takes the numbers of one more record, the newest so far, into the row
// (the row's `last` is the reader's to set, once, at the end).
void addToRow(ClassRow& row, const ReportRecord& record);

// The tests of each student the class page charts.
inline constexpr std::size_t kClassChartTests = 60;

// A student of the class: the row, and the report's last tests for a chart.
struct ClassEntry {
  ClassRow row;
  StudentReport report;
};

// The entry of one report, read as a stream: nothing of a record is kept
// but what the row shows and the last `kept` records.
ClassEntry readClassEntry(FileStore& files, const std::string& fileName, std::size_t kept);

// The entry of every report of the class directory, sorted by student name.
// Fails through the console's code table only when the directory cannot be
// listed.
std::vector<ClassEntry> readClass(const std::string& directory, std::size_t kept);

}  // namespace klovix
