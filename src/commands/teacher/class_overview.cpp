/*
 * Runs the class command: it checks the command line, reads every report in the directory, and
 * gives the result in one of four forms. The page is written from the full entries, while CSV,
 * printout and terminal table share the plain rows taken out of them. Each path returns an exit
 * code, and problems go to the error stream, apart from the normal output.
 */
#include <algorithm>

#include "commands/teacher/class_csv.hpp"
#include "commands/teacher/class_reports.hpp"
#include "commands/teacher/class_table.hpp"
#include "commands/teacher/command_line.hpp"
#include "commands/teacher/html_page.hpp"
#include "commands/teacher/page_output.hpp"
#include "commands/teacher/teacher_commands.hpp"
#include "console/failure.hpp"

namespace klovix {
namespace {

constexpr std::string_view kClassHelp =
    "Usage: klovix class [--csv | --html FILE [--open] | --print]\n"
    "\n"
    "The whole class from every report (*.RPT) in the current directory, one line\n"
    "a student, sorted by name: the number of tests; the date, list, score and\n"
    "grade of the last test; the best score; the average of the last five scores,\n"
    "rounded down; the last ten scores as a small bar chart.\n"
    "\n"
    "Options:\n"
    "  --csv        the table as CSV (RFC 4180, UTF-8) for spreadsheets; a text\n"
    "               that would run as a formula gets an apostrophe in front\n"
    "  --html FILE  a page with the table and a chart of each student's last\n"
    "               60 scores (- for standard output)\n"
    "  --open       show the page with the desktop's browser (with --html)\n"
    "  --print      print the table on the printer of KLOVIX_PRINTER\n"
    "  --help       show this help and end\n";

constexpr OptionSpec kOptions[] = {
    {"--csv"}, {"--html", OptionSpec::Takes::Value}, {"--open"}, {"--print"}, {"--help"}};

// Returns the exit code as well as writing the message, so that a caller can report and leave in
// one statement.
int usage(TeacherContext& context, std::string_view problem) {
  context.err << "klovix class: " << problem << " (klovix class --help)\n";
  return kTeacherUsage;
}

// The printout: a title as the menu's printouts have, then the table.
std::vector<std::string> printedTable(const std::vector<ClassRow>& rows) {
  std::vector<std::string> lines = {"", "", std::string(32, ' ') + "CLASS OVERVIEW", ""};
  // Character set and colour are fixed for the printer here and do not follow the terminal's
  // style. The lines are taken by plain reference so that they can be moved.
  for (std::string& line : classTableLines(rows, TextCharset::CodePage, OutputStyle::Colour::No))
    lines.push_back(std::move(line));
  return lines;
}

}  // namespace

int runClassOverview(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Help comes before the check for problems, so --help works even beside a faulty option.
  if (line.has("--help")) {
    context.out << kClassHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (!line.operands().empty())
    return usage(context, "takes no operand " + std::string(line.operands()[0]));
  const std::optional<std::string_view> html = line.value("--html");
  // No form at all is allowed and means the table on the terminal; --csv with --print counts 2 and
  // is refused.
  const int forms = (line.has("--csv") ? 1 : 0) + (html ? 1 : 0) + (line.has("--print") ? 1 : 0);
  if (forms > 1) return usage(context, "--csv, --html and --print go one at a time");
  // With - the page goes to standard output, which leaves no file for a browser to open.
  if (line.has("--open") && (!html || *html == "-"))
    return usage(context, "--open needs --html FILE");

  std::vector<ClassEntry> entries;
  try {
    // Only the page charts the tests; the table keeps none of them.
    entries = readClass(context.directory, html ? kClassChartTests : 0);
  } catch (const Failure& failure) {
    context.err << "klovix class: cannot list the reports (" << errorName(failure.code) << ")\n";
    return kTeacherFailed;
  }
  // Checked before any form is chosen, so an empty class is a failure for CSV and the page too,
  // not an empty table.
  if (entries.empty()) {
    context.err << "klovix class: no student reports (*.RPT) in this directory\n";
    return kTeacherFailed;
  }
  // This branch has to come before the rows are moved out below, because the page is written from
  // the whole entries.
  if (html) {
    const std::string written =
        std::to_string(entries.size()) + (entries.size() == 1 ? " student" : " students");
    return deliverPage(
        context, "class", *html, line.has("--open"),
        [&entries](std::ostream& out) { writeClassPage(out, entries); }, written);
  }
  std::vector<ClassRow> rows;
  rows.reserve(entries.size());
  // Moves each row out, so the entries must not be used for their rows after this loop.
  for (ClassEntry& entry : entries) rows.push_back(std::move(entry.row));
  if (line.has("--csv")) {
    context.out << classCsv(rows);
    return kTeacherOk;
  }
  if (line.has("--print")) {
    // printLines gives back a text only when something went wrong; no value means the table was
    // printed.
    if (const auto problem = printLines(context, "CLASS", printedTable(rows))) {
      context.err << "klovix class: " << *problem << "\n";
      return kTeacherFailed;
    }
    return kTeacherOk;
  }
  // Unlike the printout, this table follows the character set and colour setting of the context.
  for (const std::string& text :
       classTableLines(rows, charsetFor(context.style), context.style.colour))
    context.out << text << "\n";
  return kTeacherOk;
}

}  // namespace klovix
