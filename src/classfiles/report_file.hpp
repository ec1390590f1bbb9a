#pragma once

#include <string>
#include <string_view>

namespace klovix {

class FileStore;

// One line of a student's report: one completed test.
struct ReportRecord {
  std::string date;   // mm-dd-yyyy
  std::string grade;  // two characters, e.g. "A+" or "A "
  float score = 0;
  float words = 0;
  float correct = 0;
  float tries = 0;
  float wrong = 0;
  std::string wordListFile;
};

// The student name upper-cased, plus ".RPT".
std::string reportFileName(std::string_view studentName);

// Creates the empty report `fileName`; false, touching nothing, when any
// entry of that name exists.
bool createReport(FileStore& files, std::string_view fileName);

// Reads the eight fields of the next record from the open file `fileNumber`.
ReportRecord readRecord(FileStore& files, int fileNumber);

// Appends `record` as one line to the report open for appending as
// `fileNumber`, then closes it.
void appendRecord(FileStore& files, int fileNumber, const ReportRecord& record);

}  // namespace klovix
