#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klovix {

class FileStore;

// The file whose presence tells that the class keeps missed words. Its
// extension is none the listings of word lists or reports match.
inline constexpr std::string_view kWordLogSwitchName = "WORDLOG.ON";

// One word of one finished test in a student's word log.
struct WordEntry {
  std::string date;  // mm-dd-yyyy, as the report record has it
  std::string time;  // hh:mm:ss: the entries of one test share date, time and list
  std::string list;  // the word list's file name
  std::string word;
  float wrong = 0;  // wrong answers before the word left the drill; 0 = right at once
};

// The student name upper-cased, plus ".WRD".
std::string wordLogFileName(std::string_view studentName);

// Whether the class directory of `files` keeps missed words.
bool keepsMissedWords(FileStore& files);

// Appends the entries of one test to the log `fileName` as `fileNumber`, in one
// locked write (all of them or none), then closes it.
void appendWordEntries(FileStore& files, int fileNumber, std::string_view fileName,
                       const std::vector<WordEntry>& entries);

// Reads the next entry of the log open for input as `fileNumber`.
WordEntry readWordEntry(FileStore& files, int fileNumber);

// Deletes the log `fileName`; a missing log is no failure.
void removeWordLog(FileStore& files, std::string_view fileName);

}  // namespace klovix
