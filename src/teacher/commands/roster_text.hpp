#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// One student's name as a class list gives it, in UTF-8, with the line it
// stands on.
struct RosterEntry {
  std::size_t line = 0;
  std::string name;
};

// A class list read: a text of one name a line, or the CSV a school's system
// exports, told apart by a header row that names a name column.
struct RosterText {
  enum class Form { Names, Table };
  Form form = Form::Names;
  std::vector<RosterEntry> entries;
  // Why the table cannot be used (a header without a name column), or empty.
  std::string problem;
};

// Reads `text` (UTF-8; a byte-order mark at the start is skipped). A CSV is
// recognised by its first non-blank row: cells separated by commas,
// semicolons or tabs of which one is a name, a first-name or a last-name
// column ("Name", "Student", "First Name", "Surname", ...). From a name column
// the cell is the name; from first and last names the first name, with the
// last name's initial after a blank where two students share a first name.
// Blanks around a name are removed and runs of blanks inside it made one;
// empty rows are skipped.
RosterText readRosterText(std::string_view text);

}  // namespace klovix
