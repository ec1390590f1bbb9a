/*
 * Keeps a student's word log, one record of five fields for each word of a test, and tells by a
 * switch file whether a class keeps one. Entries carry no labels, so appendWordEntries and
 * readWordEntry must keep the same field order.
 */
#include "classfiles/word_log.hpp"

#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"

namespace klovix {

std::string wordLogFileName(std::string_view studentName) {
  return upperCase(studentName) + ".WRD";
}

bool keepsMissedWords(FileStore& files) {
  // File number 2 is free whenever this is asked: the drill has closed the
  // word list, the teacher's commands hold nothing open.
  constexpr int kNumber = 2;
  // Only whether the file opens counts, not what it holds. Every Failure of the open means no, not
  // just a missing file.
  try {
    files.openInput(kNumber, kWordLogSwitchName);
  } catch (const Failure&) {
    return false;
  }
  files.close(kNumber);
  return true;
}

void appendWordEntries(FileStore& files, int fileNumber, std::string_view fileName,
                       const std::vector<WordEntry>& entries) {
  std::vector<std::vector<RecordItem>> records;
  records.reserve(entries.size());
  for (const WordEntry& e : entries) {
    records.push_back({RecordItem{e.date}, RecordItem{e.time}, RecordItem{e.list},
                       RecordItem{e.word}, RecordItem{e.wrong}});
  }
  // The records are complete before the log is opened, so the file is open only for the write
  // itself.
  files.openAppend(fileNumber, fileName);
  try {
    files.writeRecords(fileNumber, records);
  } catch (const Failure&) {
    // The number is freed even after a failed write; a second failure here must not replace the
    // first.
    try {
      files.close(fileNumber);
    } catch (const Failure&) {
      // The write's failure is the one to report.
    }
    throw;
  }
  files.close(fileNumber);
}

WordEntry readWordEntry(FileStore& files, int fileNumber) {
  WordEntry entry;
  entry.date = files.readTextField(fileNumber);
  entry.time = files.readTextField(fileNumber);
  entry.list = files.readTextField(fileNumber);
  entry.word = files.readTextField(fileNumber);
  entry.wrong = files.readNumberField(fileNumber);
  return entry;
}

void removeWordLog(FileStore& files, std::string_view fileName) {
  try {
    files.deleteFile(fileName);
  } catch (const Failure& failure) {
    if (failure.code != ErrorCode::FileNotFound) throw;
  }
}

}  // namespace klovix
