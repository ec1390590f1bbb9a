#pragma once

#include <optional>
#include <string>
#include <vector>

#include "classfiles/report_file.hpp"

namespace klovix {

class FileStore;

// One student's report as far as it reads.
struct StudentReport {
  std::string student;  // the report's name without .RPT
  std::vector<ReportRecord> records;
  // Why reading stopped before the end (a record cut short, say), or empty.
  std::string note;
};

// Reads the report `fileName` with the report reader, keeping every record
// before one that fails; the failure becomes the note, never an exception.
StudentReport readStudentReport(FileStore& files, const std::string& fileName);

// Every report of the class directory, sorted by student name. Fails through
// the console's code table only when the directory cannot be listed.
std::vector<StudentReport> readClassReports(const std::string& directory);

// One line of the class overview.
struct ClassRow {
  std::string student;
  std::size_t tests = 0;
  std::optional<ReportRecord> last;
  float best = 0;            // meaningful when tests > 0
  float average = 0;         // of the last five scores, rounded down
  std::vector<float> trend;  // the last ten scores, oldest first
  std::string note;
};

inline constexpr std::size_t kAverageTests = 5;
inline constexpr std::size_t kTrendTests = 10;

ClassRow classRow(const StudentReport& report);

}  // namespace klovix
