/*
 * Names, creates, reads and extends a student's report. A record is eight fields without labels,
 * so readRecord and appendRecord have to agree on their order and on which are text and which
 * numbers.
 */
#include "classfiles/report_file.hpp"

#include "classfiles/class_file_names.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"

namespace klovix {

std::string reportFileName(std::string_view studentName) {
  return classFileName(FileKind::Report, upperCase(studentName));
}

bool createReport(FileStore& files, std::string_view fileName) {
  return files.createExclusive(fileName);
}

ReportRecord readRecord(FileStore& files, int fileNumber) {
  // Each read takes the next field of the file, so these statements must keep the record's order.
  ReportRecord record;
  record.date = files.readTextField(fileNumber);
  record.grade = files.readTextField(fileNumber);
  record.score = files.readNumberField(fileNumber);
  record.words = files.readNumberField(fileNumber);
  record.correct = files.readNumberField(fileNumber);
  record.tries = files.readNumberField(fileNumber);
  record.wrong = files.readNumberField(fileNumber);
  record.wordListFile = files.readTextField(fileNumber);
  return record;
}

void appendRecord(FileStore& files, int fileNumber, const ReportRecord& record) {
  files.writeRecord(fileNumber,
                    {RecordItem{record.date}, RecordItem{record.grade}, RecordItem{record.score},
                     RecordItem{record.words}, RecordItem{record.correct}, RecordItem{record.tries},
                     RecordItem{record.wrong}, RecordItem{record.wordListFile}});
  // The file is closed after one record, so a further record needs the file opened again.
  files.close(fileNumber);
}

}  // namespace klovix
