/*
 * Writes the class overview as one CSV string. classCsv builds a header and one list of cells for
 * each student, and csvLine joins them, sending numbers through csvField and texts through
 * csvText, which adds the guard against formulas. Cells are matched to the header by position
 * alone, so a column added or moved in one has to change in the other.
 */
#include "teacher/renderers/class_csv.hpp"

#include "console/number_form.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/rows/report_date.hpp"

namespace klovix {
namespace {

// A cell of the table: a number is written as it is, a text guarded.
struct Cell {
  // Text is the default, so a cell made from a bare string gets the guard unless number() marks it
  // otherwise.
  enum class Kind { Text, Number };
  std::string value;
  Kind kind = Kind::Text;
};

Cell number(std::string value) { return {std::move(value), Cell::Kind::Number}; }

std::string csvLine(const std::vector<Cell>& cells) {
  std::string line;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += ',';
    // A number skips the guard because a leading minus would otherwise earn it an apostrophe and
    // turn it into text.
    line +=
        cells[i].kind == Cell::Kind::Number ? csvField(cells[i].value) : csvText(cells[i].value);
  }
  return line + "\r\n";
}

std::string shownDate(const std::string& date) {
  const std::optional<ReportDate> parsed = parseReportDate(date);
  // A date that does not parse is shown as the report has it, converted to UTF-8.
  return parsed ? isoDate(*parsed) : utf8FromConsole(date);
}

std::string trimmedGrade(const std::string& grade) {
  std::string text = utf8FromConsole(grade);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string csvText(const std::string& text) {
  if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
    return csvField(text);
  // A spreadsheet would run it as a formula; the apostrophe makes it text.
  std::string quoted = "\"'";
  // Quotes are doubled here too, as this path does not go through csvField: =A"1 comes out as
  // "'=A""1".
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string csvField(const std::string& text) {
  // A field with none of these characters is written bare; a,"b" becomes "a,""b""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string classCsv(const std::vector<ClassRow>& rows, const std::string& assignedList) {
  std::vector<Cell> header = {{"student"},    {"tests"},      {"last date"}, {"last list"},
                              {"last score"}, {"last grade"}, {"best"},      {"average"},
                              {"trend"},      {"note"}};
  if (!assignedList.empty()) header.push_back({"took " + utf8FromConsole(assignedList)});
  std::string csv = csvLine(header);
  for (const ClassRow& row : rows) {
    std::vector<Cell> fields = {{utf8FromConsole(row.student)}, number(std::to_string(row.tests))};
    if (row.last) {
      fields.push_back({shownDate(row.last->date)});
      fields.push_back({utf8FromConsole(row.last->wordListFile)});
      fields.push_back(number(writeForm(row.last->score)));
      fields.push_back({trimmedGrade(row.last->grade)});
      fields.push_back(number(writeForm(row.best)));
      fields.push_back(number(writeForm(row.average)));
    } else {
      // Six empty cells stand for last date to average, so trend and note stay under their headers
      // for a student with no last test.
      fields.insert(fields.end(), 6, Cell{});
    }
    std::string trend;
    // The scores are joined into one text cell, with a blank before each but the first.
    for (const float score : row.trend) trend += (trend.empty() ? "" : " ") + writeForm(score);
    fields.push_back({trend});
    fields.push_back({row.note});
    if (!assignedList.empty()) fields.push_back({row.tookAssigned ? "yes" : "no"});
    csv += csvLine(fields);
  }
  return csv;
}

}  // namespace klovix
