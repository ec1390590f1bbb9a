/*
 * Lays out the class rows as a text table with columns of fixed width, followed by the notes.
 * classTableLines builds the header and the student lines from the same widths through left and
 * right, so a width changed in one place has to be changed in the other. Padding is worked out
 * before colour codes are added, which keeps the columns aligned with colour on or off.
 */
#include "teacher/renderers/class_table.hpp"

#include "console/number_form.hpp"

namespace klovix {
namespace {

// The sum of what lastCell joins: 10 + 2 + 12 + 2 + 3 + 2 + 2 + 3. The last three are the gap
// before BEST, which has no separator of its own.
constexpr std::size_t kLastWidth = 36;  // date, list, score and grade
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kReset = "\x1b[0m";

// Left-aligned in `width` columns; every console byte takes one column.
std::string left(std::string_view bytes, std::size_t width, TextCharset charset) {
  std::string cell = inCharset(bytes, charset);
  // The blanks are counted from the console bytes, not from the converted text, where one
  // character can take several bytes. A longer text is not cut and pushes the rest of its line to
  // the right.
  if (bytes.size() < width) cell.append(width - bytes.size(), ' ');
  return cell;
}

std::string right(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Green for A, yellow for B and C, red for D and F.
std::string_view gradeColour(std::string_view grade) {
  // Only the first character decides the colour. An empty grade gets none, and front() would not
  // be allowed on it.
  if (grade.empty()) return "";
  switch (grade.front()) {
    case 'A': return "\x1b[32m";
    case 'B':
    case 'C': return "\x1b[33m";
    default: return "\x1b[31m";
  }
}

std::string lastCell(const ClassRow& row, TextCharset charset, OutputStyle::Colour colour) {
  if (!row.last) return left("-", kLastWidth, charset);
  const ReportRecord& r = *row.last;
  std::string cell = left(r.date, 10, charset) + "  " + left(r.wordListFile, 12, charset) + "  " +
                     right(writeForm(r.score), 3) + "  ";
  // Padded before it is coloured, since the escape codes take bytes but no columns.
  const std::string grade = left(r.grade, 2, charset);
  if (colour == OutputStyle::Colour::Yes) {
    cell += std::string(gradeColour(r.grade)) + grade + std::string(kReset);
  } else {
    cell += grade;
  }
  return cell + "   ";
}

std::string withoutTrailingBlanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

}  // namespace

std::vector<std::string> classTableLines(const std::vector<ClassRow>& rows, TextCharset charset,
                                         OutputStyle::Colour colour) {
  std::vector<std::string> lines;
  const std::string header = left("STUDENT", 8, charset) + "  " + right("TESTS", 5) + "  " +
                             left("LAST", kLastWidth, charset) + right("BEST", 4) + "  " +
                             right("AVERAGE", 7) + "  TREND";
  lines.push_back(colour == OutputStyle::Colour::Yes
                      ? std::string(kBold) + header + std::string(kReset)
                      : header);
  for (const ClassRow& row : rows) {
    // Without tests there is no best or average to show, so both become "-", as the last test does
    // in lastCell.
    const bool tested = row.tests > 0;
    lines.push_back(withoutTrailingBlanks(
        left(row.student, 8, charset) + "  " + right(std::to_string(row.tests), 5) + "  " +
        lastCell(row, charset, colour) + right(tested ? writeForm(row.best) : "-", 4) + "  " +
        right(tested ? writeForm(row.average) : "-", 7) + "  " + trendBars(row.trend, charset)));
  }
  bool noteHeading = false;
  for (const ClassRow& row : rows) {
    if (row.note.empty()) continue;
    // The empty line that parts the notes from the table is added once, before the first note, and
    // not at all when no row has one.
    if (!noteHeading) lines.emplace_back();
    noteHeading = true;
    lines.push_back("Note: " + inCharset(row.student, charset) + ".RPT " + row.note);
  }
  return lines;
}

}  // namespace klovix
