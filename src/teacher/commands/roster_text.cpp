/*
 * Turns the text of a class list into names with their line numbers, either from a CSV table or
 * from plain lines. readRosterText tries each separator that occurs in the first non-blank line,
 * and the first one whose header names a known column makes the text a table for fromTable. If
 * none does, fromLines takes every line as a name. Both ways pass names through tidied and leave
 * out empty ones, but whether a name can be a student's is not checked here.
 */
#include "teacher/commands/roster_text.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "console/text_ops.hpp"

namespace klovix {
namespace {

using Row = std::vector<std::string>;

// `line` is where the row starts, counted from 1 in the text given to csvRecords. `cells` hold the
// text without its outer quotes, but not yet tidied.
struct CsvRecord {
  std::size_t line = 0;
  Row cells;
};

// The rows of a CSV (RFC 4180, with `separator`): a quoted cell may hold the
// separator, a line end and doubled quotes. Each row keeps the line it starts on.
std::vector<CsvRecord> csvRecords(std::string_view text, char separator) {
  std::vector<CsvRecord> records;
  CsvRecord record{1, {}};
  std::string cell;
  std::size_t line = 1;
  bool quoted = false;
  // The next row gets the current value of `line`, which was raised before this call, so it starts
  // on the line after the one that ended.
  const auto endRow = [&] {
    record.cells.push_back(std::move(cell));
    cell.clear();
    records.push_back(std::move(record));
    record = CsvRecord{line, {}};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (quoted) {
      if (c != '"') {
        cell += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      record.cells.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n') {
      endRow();
    } else if (c != '\r') {
      cell += c;
    }
  }
  // A last row without a line end is still kept, while a text that ends with one gets no extra
  // empty row.
  if (!cell.empty() || !record.cells.empty()) endRow();
  return records;
}

// Blanks, tabs and line ends around the text removed, runs inside made one
// blank.
std::string tidied(std::string_view text) {
  std::string out;
  bool blank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      // A blank is only remembered here and written before the next character. Blanks at the start
      // are dropped because `out` is still empty, those at the end because no character follows.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

enum class Column { Other, Name, First, Last };

// A header cell's meaning: letters in small, every other character a blank.
Column columnOf(std::string_view header) {
  // "First_Name" and " FIRST  name:" both become "first name", as a run of other characters gives
  // one blank and none stays at either end. Setting bit 0x20 makes an ASCII capital small.
  std::string key;
  for (const char c : header) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter)
      key += static_cast<char>(c | 0x20);
    else if (!key.empty() && key.back() != ' ')
      key += ' ';
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  static const std::map<std::string, Column, std::less<>> kHeaders = {
      {"name", Column::Name},         {"student", Column::Name},     {"student name", Column::Name},
      {"full name", Column::Name},    {"pupil", Column::Name},       {"pupil name", Column::Name},
      {"display name", Column::Name}, {"first name", Column::First}, {"firstname", Column::First},
      {"first", Column::First},       {"given name", Column::First}, {"given names", Column::First},
      {"forename", Column::First},    {"forenames", Column::First},  {"last name", Column::Last},
      {"lastname", Column::Last},     {"last", Column::Last},        {"surname", Column::Last},
      {"family name", Column::Last},
  };
  const auto found = kHeaders.find(key);
  return found == kHeaders.end() ? Column::Other : found->second;
}

struct Columns {
  std::optional<std::size_t> name, first, last;
  bool any() const { return name || first || last; }
};

// The first column of each kind wins: in "Name,Class,Student" the name is column 0, and Student
// does not replace it.
Columns columnsOf(const Row& header) {
  Columns columns;
  for (std::size_t i = 0; i < header.size(); ++i) {
    switch (columnOf(header[i])) {
      case Column::Name: columns.name = columns.name.value_or(i); break;
      case Column::First: columns.first = columns.first.value_or(i); break;
      case Column::Last: columns.last = columns.last.value_or(i); break;
      case Column::Other: break;
    }
  }
  return columns;
}

// A column the header lacks and a row too short to reach it both give an empty text, so callers
// need no check of their own.
std::string cellOf(const Row& row, std::optional<std::size_t> column) {
  return column && *column < row.size() ? tidied(row[*column]) : std::string();
}

// The first character of a UTF-8 text.
std::string initialOf(std::string_view text) {
  // Bytes of the form 10xxxxxx continue a character and are taken along, so "Émile" gives both
  // bytes of É and not half a letter.
  std::size_t n = text.empty() ? 0 : 1;
  while (n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return std::string(text.substr(0, n));
}

void fromTable(const std::vector<CsvRecord>& records, const Columns& columns, RosterText& roster) {
  if (!columns.first) {
    for (std::size_t r = 1; r < records.size(); ++r) {
      std::string name = cellOf(records[r].cells, columns.name);
      if (!name.empty()) roster.entries.push_back({records[r].line, std::move(name)});
    }
    return;
  }
  // First names are counted over the whole table before an entry is made, so the first of two
  // students who share one gets an initial too. "Anna" Berg and "ANNA" Cole count as the same name
  // and become "Anna B" and "ANNA C".
  std::map<std::string, int> firstNames;
  for (std::size_t r = 1; r < records.size(); ++r)
    ++firstNames[upperCase(cellOf(records[r].cells, columns.first))];
  for (std::size_t r = 1; r < records.size(); ++r) {
    std::string name = cellOf(records[r].cells, columns.first);
    if (name.empty()) name = cellOf(records[r].cells, columns.name);
    const std::string last = cellOf(records[r].cells, columns.last);
    if (!name.empty() && firstNames[upperCase(name)] > 1 && !last.empty())
      name += " " + initialOf(last);
    if (!name.empty()) roster.entries.push_back({records[r].line, std::move(name)});
  }
}

// A list of one column may still have its header: a first line that reads
// "Name" or "First name" is no student.
void fromLines(std::string_view text, RosterText& roster) {
  std::size_t line = 0;
  bool first = true;
  while (!text.empty()) {
    ++line;
    const std::size_t end = text.find('\n');
    std::string name = tidied(text.substr(0, end));
    // Only the first line with text can be a header. A last-name heading does not count as one
    // here, so a list that begins with "Last" keeps it as a name.
    const bool header =
        first && !name.empty() && columnOf(name) != Column::Other && columnOf(name) != Column::Last;
    first = first && name.empty();
    if (!name.empty() && !header) roster.entries.push_back({line, std::move(name)});
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

}  // namespace

RosterText readRosterText(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  RosterText roster;
  const std::size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return roster;
  const std::string_view firstLine = text.substr(start, text.find('\n', start) - start);
  // A separator in the first line is not enough; the header must also name a column. "Name;Class,
  // room" has a comma, but its cells "Name;Class" and "room" mean nothing, so the semicolon is
  // tried next and finds Name.
  for (const char separator : std::array{',', ';', '\t'}) {
    if (firstLine.find(separator) == std::string_view::npos) continue;
    const std::vector<CsvRecord> records = csvRecords(text.substr(start), separator);
    const Columns columns = columnsOf(records.front().cells);
    if (!columns.any()) continue;
    roster.form = RosterText::Form::Table;
    if (!columns.name && !columns.first) {
      roster.problem = "the header names a last-name column but no name or first-name column";
      return roster;
    }
    fromTable(records, columns, roster);
    // Lines count from the top of the text, blank lines before the header included.
    const std::size_t skipped = static_cast<std::size_t>(
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(start), '\n'));
    for (RosterEntry& entry : roster.entries) entry.line += skipped;
    return roster;
  }
  fromLines(text, roster);
  return roster;
}

}  // namespace klovix
