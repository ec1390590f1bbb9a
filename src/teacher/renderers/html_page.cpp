/*
 * Writes complete HTML pages for a class, for one student or for the hardest words, each with its
 * style sheet inside. Every page starts with pageHead and ends with kPageTail, and the parts
 * between are joined from small helpers that return markup. Text from the reports is converted and
 * escaped by text() on its way in, while cell(), pageHead() and the words section take finished
 * markup and write it unchanged. The class and student pages share chartOf for the chart and the
 * notes below it.
 */
#include "teacher/renderers/html_page.hpp"

#include "console/number_form.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/renderers/chart_points.hpp"
#include "teacher/renderers/svg_chart.hpp"

namespace klovix {
namespace {

// The class names here are tied to the markup written below: n for number cells, trend, note, and
// student for the sections that should not break across printed pages.
constexpr std::string_view kStyle = R"(
body { font-family: "DejaVu Sans", Arial, sans-serif; color: #222222; margin: 2em auto; max-width: 60em; padding: 0 1em; }
h1 { font-size: 1.5em; }
h2 { font-size: 1.15em; margin: 1.6em 0 0.4em; }
table { border-collapse: collapse; font-size: 0.95em; }
th, td { padding: 0.25em 0.7em; border-bottom: 1px solid #dddddd; text-align: left; white-space: nowrap; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
th { border-bottom: 2px solid #888888; }
.trend { font-family: "DejaVu Sans Mono", monospace; letter-spacing: 0.05em; }
.note { color: #a33a3a; font-size: 0.9em; }
svg.chart { width: 100%; max-width: 40em; height: auto; display: block; }
svg.chart text { font-size: 11px; fill: #444444; font-family: "DejaVu Sans", Arial, sans-serif; }
svg.chart text.band { font-size: 9px; }
section.student { break-inside: avoid; page-break-inside: avoid; }
@page { margin: 15mm; }
@media print {
  body { margin: 0; max-width: none; padding: 0; font-size: 10pt; }
  table { font-size: 9pt; }
  svg.chart { max-width: 170mm; }
  h2 { break-after: avoid; page-break-after: avoid; }
}
)";

std::string text(const std::string& consoleBytes) {
  // Conversion comes first, so that markupEscaped works on UTF-8 and not on console bytes.
  return markupEscaped(utf8FromConsole(consoleBytes));
}

// The title goes into both the title element and the heading as it is, so a title with a student's
// name must be escaped by the caller, as writeStudentPage does.
void pageHead(std::ostream& out, const std::string& title) {
  out << "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
         "<meta charset=\"utf-8\"/>\n<meta name=\"viewport\" content=\"width=device-width\"/>\n"
         "<title>"
      << title << "</title>\n<style>" << kStyle << "</style>\n</head>\n<body>\n<h1>" << title
      << "</h1>\n";
}

constexpr std::string_view kPageTail = "</body>\n</html>\n";

// The content may hold tags, such as the link in the class table, and is therefore not escaped
// here. Plain text has to pass through text() or markupEscaped() first.
std::string cell(const std::string& content, bool numeric = false) {
  return std::string(numeric ? "<td class=\"n\">" : "<td>") + content + "</td>";
}

std::string trimmedGrade(const std::string& grade) {
  std::string shown = text(grade);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string noteParagraph(const std::string& student, const std::string& note) {
  // Without a note the result is empty, so callers can write it out without a test of their own.
  if (note.empty()) return "";
  // The student's name is in console bytes and goes through text(), while the note is only
  // escaped, without a conversion.
  return "<p class=\"note\">" + text(student) + ".RPT " + markupEscaped(note) + "</p>\n";
}

std::string chartOf(const StudentReport& report) {
  if (report.records.empty()) return "<p>No tests yet.</p>\n";
  std::string chart =
      svgChart(report.records, "Scores of " + utf8FromConsole(report.student) + " by date");
  // The chart data is worked out here just for its count of undated tests, which the note below
  // the chart reports.
  if (const std::size_t undated = chartData(report.records).undated; undated > 0) {
    chart += "<p class=\"note\">" + undatedNote(undated) + "</p>\n";
  }
  if (report.leftOut() > 0) chart += "<p class=\"note\">" + leftOutNote(report) + "</p>\n";
  return chart;
}

}  // namespace

void writeClassPage(std::ostream& out, const std::vector<ClassEntry>& entries,
                    const std::string& wordsSection) {
  pageHead(out, "Class overview");
  out << "<table>\n<thead><tr><th>Student</th><th>Tests</th><th>Last date</th><th>List</th>"
         "<th>Score</th><th>Grade</th><th>Best</th><th>Average</th><th>Trend</th></tr></thead>\n"
         "<tbody>\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ClassRow& row = entries[i].row;
    // The link and the section further down both number the students from 1 by their place in
    // entries, so both loops must keep the same order for the links to reach the right student.
    out << "<tr>"
        << cell("<a href=\"#student-" + std::to_string(i + 1) + "\">" + text(row.student) + "</a>")
        << cell(std::to_string(row.tests), true);
    if (row.last) {
      out << cell(text(row.last->date)) << cell(text(row.last->wordListFile))
          << cell(writeForm(row.last->score), true) << cell(trimmedGrade(row.last->grade))
          << cell(writeForm(row.best), true) << cell(writeForm(row.average), true);
    } else {
      // A student without tests still gets these six cells, with the same number classes, or the
      // trend would slide under the wrong heading.
      out << cell("") << cell("") << cell("", true) << cell("") << cell("", true) << cell("", true);
    }
    // Written out by hand because cell() knows no class but n.
    out << "<td class=\"trend\">" << trendBarsInOwnRange(row.trend, TextCharset::Utf8)
        << "</td></tr>\n";
  }
  out << "</tbody>\n</table>\n";
  for (const ClassEntry& entry : entries) out << noteParagraph(entry.row.student, entry.row.note);
  out << wordsSection;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "<section class=\"student\" id=\"student-" << i + 1 << "\">\n<h2>"
        << text(entries[i].row.student) << "</h2>\n"
        << chartOf(entries[i].report) << "</section>\n";
  }
  out << kPageTail;
}

void writeStudentPage(std::ostream& out, const StudentReport& report,
                      const std::string& wordsSection) {
  pageHead(out, "REPORT -- " + text(report.student));
  if (report.leftOut() > 0) out << "<p class=\"note\">" << leftOutNote(report) << "</p>\n";
  out << "<table>\n<thead><tr><th></th><th>Date</th><th>Grade</th><th>Score</th><th>Words</th>"
         "<th>Correct</th><th>Tries</th><th>Wrong</th><th>File</th></tr></thead>\n<tbody>\n";
  // Rows are numbered as in the whole report: with 3 tests left out, the first row shown is number
  // 4.
  std::size_t rowNumber = report.leftOut();
  for (const ReportRecord& r : report.records) {
    out << "<tr>" << cell(std::to_string(++rowNumber), true) << cell(text(r.date))
        << cell(trimmedGrade(r.grade)) << cell(writeForm(r.score) + " %", true)
        << cell(writeForm(r.words), true) << cell(writeForm(r.correct), true)
        << cell(writeForm(r.tries), true) << cell(writeForm(r.wrong), true)
        << cell(text(r.wordListFile)) << "</tr>\n";
  }
  out << "</tbody>\n</table>\n"
      << noteParagraph(report.student, report.note) << wordsSection << "<h2>Scores by date</h2>\n"
      << chartOf(report) << kPageTail;
}

std::string leftOutNote(const StudentReport& report) {
  // Meant for a report with at least one test left out, which both callers check first. With 3
  // left out and 20 records it reads "The first 3 tests are left out; the last 20 are shown."
  const std::size_t earlier = report.leftOut();
  return (earlier == 1 ? std::string("The first test is")
                       : "The first " + std::to_string(earlier) + " tests are") +
         " left out; the last " + std::to_string(report.records.size()) + " are shown.";
}

void writeWordsPage(std::ostream& out, const std::string& wordsSection) {
  pageHead(out, "Class overview: hardest words");
  out << wordsSection << kPageTail;
}

}  // namespace klovix
