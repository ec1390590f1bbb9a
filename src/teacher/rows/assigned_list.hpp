#pragma once

#include <string>

namespace klovix {

class FileStore;

// Whether the report `fileName` holds a test of the word list `list` taken on
// or after `since` (mm-dd-yyyy, the day the list was assigned). A test whose
// date is no real date counts only when `since` is none either. The report is
// read as a stream, to its end or to its first record that does not read.
bool tookAssignedList(FileStore& files, const std::string& fileName, const std::string& list,
                      const std::string& since);

}  // namespace klovix
