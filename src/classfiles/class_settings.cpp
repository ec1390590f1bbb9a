#include "classfiles/class_settings.hpp"

#include "console/failure.hpp"
#include "console/store/file_store.hpp"

namespace klovix {
namespace {

// One record a setting: the key, then its value, both texts.
constexpr std::string_view kRosterKey = "ROSTER";
constexpr std::string_view kListKey = "LIST";
constexpr std::string_view kListSinceKey = "LIST SINCE";
constexpr std::string_view kTeacherWordKey = "TEACHER WORD";
constexpr std::string_view kOn = "ON";

constexpr int kNumber = 2;
constexpr int kWriteNumber = 1;
// More records than any edition writes: a hostile file is read no further.
constexpr std::size_t kMostRecords = 100;

void take(ClassSettings& settings, std::string key, std::string value) {
  // The record form has no escape for a double quote: a record made by hand
  // with one in it could not be written back as it was read, and is left out.
  if (key.find('"') != std::string::npos || value.find('"') != std::string::npos) return;
  if (key == kRosterKey) {
    settings.roster = value == kOn;
  } else if (key == kListKey) {
    settings.assignedList = std::move(value);
  } else if (key == kListSinceKey) {
    settings.assignedSince = std::move(value);
  } else if (key == kTeacherWordKey) {
    settings.teacherWord = std::move(value);
  } else {
    settings.others.emplace_back(std::move(key), std::move(value));
  }
}

}  // namespace

ClassSettings readClassSettings(FileStore& files) {
  ClassSettings settings;
  try {
    files.openInput(kNumber, kClassSettingsName);
  } catch (const Failure& failure) {
    // Only a missing file means nothing is set. One that is there but cannot
    // be read must not pass for an empty one: a command would write its one
    // setting over the others, and the teacher's word would not be asked.
    if (failure.code == ErrorCode::FileNotFound) return settings;
    throw;
  }
  try {
    for (std::size_t n = 0; n < kMostRecords && !files.atEnd(kNumber); ++n) {
      std::string key = files.readTextField(kNumber);
      std::string value = files.readTextField(kNumber);
      take(settings, std::move(key), std::move(value));
    }
  } catch (const Failure&) {
    // A record cut short ends the settings; those before it stand.
  }
  files.close(kNumber);
  if (settings.assignedList.empty()) settings.assignedSince.clear();
  return settings;
}

bool writeClassSettings(FileStore& files, const ClassSettings& read, const ClassSettings& updated) {
  if (!updated.anythingSet()) {
    if (readClassSettings(files) != read) return false;
    try {
      files.deleteFile(kClassSettingsName);
    } catch (const Failure& failure) {
      if (failure.code != ErrorCode::FileNotFound) throw;
    }
    return true;
  }
  std::vector<std::vector<RecordItem>> records;
  const auto add = [&records](std::string_view key, std::string_view value) {
    records.push_back({RecordItem{std::string(key)}, RecordItem{std::string(value)}});
  };
  if (updated.roster) add(kRosterKey, kOn);
  if (!updated.assignedList.empty()) {
    add(kListKey, updated.assignedList);
    if (!updated.assignedSince.empty()) add(kListSinceKey, updated.assignedSince);
  }
  if (!updated.teacherWord.empty()) add(kTeacherWordKey, updated.teacherWord);
  for (const auto& [key, value] : updated.others) add(key, value);
  files.openReplacement(kWriteNumber, kClassSettingsName);
  bool unchanged = false;
  try {
    files.writeRecords(kWriteNumber, records);
    // Looked at again with the new file ready, so that only the rename
    // stands between the look and the change.
    unchanged = readClassSettings(files) == read;
  } catch (const Failure&) {
    files.close(kWriteNumber);  // removes the new file
    throw;
  }
  if (!unchanged) {
    files.close(kWriteNumber);
    return false;
  }
  files.commitReplacement(kWriteNumber, Overwrite::Yes);
  return true;
}

}  // namespace klovix
