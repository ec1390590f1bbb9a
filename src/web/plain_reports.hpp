#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "teacher/rows/class_reports.hpp"

namespace klovix {

// A report as the program writes it, read straight from its bytes: every
// line "date","grade",score,words,correct,tries,wrong,"list" with CR LF,
// the numbers whole, no text longer than a field keeps. Such a file the
// report reader reads to exactly these fields, so the entry is
// readClassEntry's, field for field, at a fraction of the cost (no field
// reader, no text kept but the last `kept` records'). Anything else (another
// number form, a 0x1A, a NUL, a line cut short, a file that cannot be read
// whole) gives nothing, and the caller reads the report with readClassEntry,
// which says what is wrong with it. `fileName` is the report's name in the
// store, `directory` the class's.
std::optional<ClassEntry> plainClassEntry(const std::string& directory, const std::string& fileName,
                                          std::size_t kept);

}  // namespace klovix
