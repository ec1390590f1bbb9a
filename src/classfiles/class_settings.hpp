#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace klovix {

class FileStore;

// The class's settings file. Its extension is none the listings of word lists
// or reports match, so no name typed at a prompt reaches it.
inline constexpr std::string_view kClassSettingsName = "KLOVIX.CLS";

// What the teacher has set for the class. A class without the file has
// nothing set, and every screen is as it always was.
struct ClassSettings {
  // The Test's name question offers the enrolled students to choose from.
  bool roster = false;
  // This week's list, e.g. "WEEK1.FIL", and the day it was assigned
  // (mm-dd-yyyy, as a report's date); empty when none is.
  std::string assignedList;
  std::string assignedSince;
  // The teacher's word as its one-way hash; empty when none is set.
  std::string teacherWord;
  // Records of keys this edition does not know, kept as they were when the
  // file is written again.
  std::vector<std::pair<std::string, std::string>> others;

  bool anythingSet() const {
    return roster || !assignedList.empty() || !teacherWord.empty() || !others.empty();
  }
  bool operator==(const ClassSettings&) const = default;
};

// The teacher's word: long enough not to be guessed at a glance, short
// enough to fit the question's line.
inline constexpr std::size_t kMinTeacherWordLength = 4;
inline constexpr std::size_t kMaxTeacherWordLength = 40;

// What a teacher's command says when writeClassSettings finds the settings
// changed by another meanwhile.
inline constexpr std::string_view kChangedMeanwhile =
    "the class settings (KLOVIX.CLS) were changed meanwhile; nothing changed, try again";

// Reads the settings through file number 2, which must be free. A missing
// file is a class with nothing set; one that is there but cannot be opened
// fails through the console's code table; a file that stops short gives what
// it held up to there.
ClassSettings readClassSettings(FileStore& files);

// Writes `updated` whole in place of the settings `read` a moment before
// (the old file stays until the new one has its name), or removes the file
// when nothing is set. False, changing nothing, when the file holds other
// settings than `read` by then: another command changed them meanwhile, and
// its change is not written over. Uses file numbers 1 and 2, which must be
// free; fails through the console's code table.
bool writeClassSettings(FileStore& files, const ClassSettings& read, const ClassSettings& updated);

}  // namespace klovix
