/*
 * Shows a whole class at once, either as a table of its students or as the words they missed most.
 * runClassOverview checks the options, then branches to showHardestWords or reads the class
 * entries itself. Both ways first gather their data, stop with a diagnostic when there are no
 * reports, and then pick one output: a page, CSV, a printout or text. For the table outputs the
 * entries are cut down to rows, and the assigned list from the class settings is marked in them
 * before they are written.
 */
#include <algorithm>

#include "classfiles/class_directory.hpp"
#include "classfiles/class_settings.hpp"
#include "classfiles/word_log.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/page_output.hpp"
#include "teacher/renderers/class_csv.hpp"
#include "teacher/renderers/class_table.hpp"
#include "teacher/renderers/html_page.hpp"
#include "teacher/renderers/missed_words_output.hpp"
#include "teacher/rows/assigned_list.hpp"
#include "teacher/rows/class_reports.hpp"
#include "teacher/rows/missed_words.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kClassHelp =
    "Usage: klovix class [--csv | --html FILE [--open] | --print]\n"
    "       klovix class --words [--tests N] [--csv | --html FILE [--open] | --print]\n"
    "\n"
    "The whole class from every report (*.RPT) in the current directory, one line\n"
    "a student, sorted by name: the number of tests; the date, list, score and\n"
    "grade of the last test; the best score; the average of the last five scores,\n"
    "rounded down; the last ten scores as a small bar chart. While a list is\n"
    "assigned (klovix assign), who has taken it since and who has not.\n"
    "\n"
    "Options:\n"
    "  --csv        the table as CSV (RFC 4180, UTF-8) for spreadsheets; a text\n"
    "               that would run as a formula gets an apostrophe in front\n"
    "  --html FILE  a page with the table and a chart of each student's last\n"
    "               60 scores (- for standard output)\n"
    "  --open       show the page with the desktop's browser (with --html)\n"
    "  --print      print the table on the printer of KLOVIX_PRINTER\n"
    "  --words      the hardest words instead: every word missed in the last tests\n"
    "               of each student, with how many students missed it and how\n"
    "               many wrong answers it took, hardest first (while the class\n"
    "               keeps missed words: klovix words)\n"
    "  --tests N    how many of each student's last tests the words come from,\n"
    "               1 to 1000 (5 unless given)\n"
    "  --class URL  the class folder of a WebDAV server instead of the current\n"
    "               directory (the login from ~/.netrc or asked on the terminal)\n"
    "  --help       show this help and end\n";

constexpr OptionSpec kOptions[] = {
    {"--csv"},   {"--html", OptionSpec::Takes::Value},  {"--open"}, {"--print"},
    {"--words"}, {"--tests", OptionSpec::Takes::Value}, {"--help"}};

int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "class") << problem << " (klovix class --help)\n";
  return kTeacherUsage;
}

// The printout: a title as the menu's printouts have, then the table.
std::vector<std::string> printedTable(const std::vector<ClassRow>& rows) {
  // Two empty lines come before the title and one after it; the words printout starts with the
  // same two.
  std::vector<std::string> lines = {"", "", std::string(32, ' ') + "CLASS OVERVIEW", ""};
  // The printer takes the class's own code page bytes, so the terminal's charset and colour play
  // no part here.
  for (std::string& line : classTableLines(rows, TextCharset::CodePage, OutputStyle::Colour::No))
    lines.push_back(std::move(line));
  return lines;
}

// The missed words of every student with a report; a log without one is
// no student's and is left out.
struct ClassWords {
  // Whether the class is set to keep missed words now. It says nothing about logs that are already
  // there.
  bool kept = false;
  // True once at least one student with a report has a log, even if keeping is switched off.
  bool anyLog = false;
  std::vector<StudentWords> students;
};

ClassWords readClassWords(const std::string& directory, std::size_t window) {
  FileStore files(directory);
  ClassWords words;
  words.kept = keepsMissedWords(files);
  // Going by the reports and not by the logs is what leaves out a log that has no student.
  for (const std::string& name : classFiles(directory, FileKind::Report)) {
    // The student's name is the file name up to its last dot, so ANNA.RPT gives ANNA.
    StudentWords student = readStudentWords(files, name.substr(0, name.rfind('.')), window);
    // hasLog has to be looked at before the next line moves `student` away.
    words.anyLog = words.anyLog || student.hasLog;
    words.students.push_back(std::move(student));
  }
  return words;
}

int showHardestWords(TeacherContext& context, const CommandLine& line, std::size_t window) {
  ClassWords words;
  try {
    words = readClassWords(context.directory, window);
  } catch (const Failure& failure) {
    diagnostic(context, "class") << "cannot list the reports (" << errorName(failure.code) << ")\n";
    return kTeacherFailed;
  }
  // This comes before the check for logs, so a class without reports is told about the reports and
  // not about keeping words.
  if (words.students.empty()) {
    diagnostic(context, "class") << "no student reports (*.RPT) " << context.place << "\n";
    return kTeacherFailed;
  }
  // Either one is enough to go on. A class that has stopped keeping words still shows its old
  // logs, and one that keeps them but has no log yet gets an output instead of this message.
  if (!words.kept && !words.anyLog) {
    diagnostic(context, "class") << "no missed words are kept in this class (klovix words --keep "
                                    "keeps them)\n";
    return kTeacherFailed;
  }
  const std::vector<HardWord> hardest = hardestWords(words.students);
  // runClassOverview has let through at most one of --html, --csv and --print, so the order of
  // these branches does not matter.
  if (const std::optional<std::string_view> html = line.value("--html")) {
    const std::string section = hardestWordsSection(hardest, words.students, window);
    const std::string written =
        std::to_string(hardest.size()) + (hardest.size() == 1 ? " word" : " words");
    // The writer holds `section` by reference, so it may only be run before this function returns.
    return deliverPage(
        context, "class", *html, line.has("--open"),
        [&section](std::ostream& out) { writeWordsPage(out, section); }, written);
  }
  // The CSV is made without a charset argument, so it does not change with the locale of the
  // terminal.
  if (line.has("--csv")) {
    context.out << hardestWordsCsv(hardest);
    return kTeacherOk;
  }
  if (line.has("--print")) {
    std::vector<std::string> lines = {"", ""};
    for (std::string& text :
         hardestWordsLines(hardest, words.students, window, TextCharset::CodePage))
      lines.push_back(std::move(text));
    // printLines returns a text only when something went wrong; nothing means the printout
    // succeeded.
    if (const auto problem = printLines(context, "WORDS", lines)) {
      diagnostic(context, "class") << *problem << "\n";
      return kTeacherFailed;
    }
    return kTeacherOk;
  }
  for (const std::string& text :
       hardestWordsLines(hardest, words.students, window, charsetFor(context.style)))
    context.out << text << "\n";
  return kTeacherOk;
}

// Names joined by ", " in lines of at most 78 columns, each line after the
// first indented to where the first line's names begin.
std::vector<std::string> nameLines(std::string_view label, const std::vector<std::string>& names) {
  std::vector<std::string> lines = {std::string(label)};
  // Both labels in use are ten characters long, so the names after "Taken:" and "Not yet:" start
  // in the same column.
  const std::size_t indent = label.size();
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The comma belongs to the item, so it is counted in the width and never starts a line.
    const std::string item = names[i] + (i + 1 < names.size() ? "," : "");
    // A new line starts when the space and the item would go past 78: with 73 characters there,
    // "ANNA," would make 79 and moves down, while with 72 it just fits. The first condition keeps
    // a line that holds no name yet from being left empty, so a name too long for any line still
    // goes on this one.
    if (lines.back().size() > indent && lines.back().size() + 1 + item.size() > 78)
      lines.emplace_back(indent, ' ');
    lines.back() += " " + item;
  }
  // An empty list shows a dash, so that the label does not stand alone.
  if (names.empty()) lines.back() += " -";
  return lines;
}

// Who has taken the assigned list since it was assigned, and who has not.
std::vector<std::string> assignedLines(const std::vector<ClassRow>& rows,
                                       const ClassSettings& settings, TextCharset charset) {
  std::vector<std::string> taken;
  std::vector<std::string> notYet;
  // Each row goes into exactly one of the two lists, by the flag markAssignedTakers has set, and
  // both keep the order of the rows.
  for (const ClassRow& row : rows)
    (row.tookAssigned ? taken : notYet).push_back(inCharset(row.student, charset));
  std::string head = "This week's list " + inCharset(settings.assignedList, charset);
  if (!settings.assignedSince.empty())
    head += " (assigned " + inCharset(settings.assignedSince, charset) + ")";
  // With 3 takers among 12 rows this reads "3 of 12 students have taken it"; the verb follows the
  // number of rows, not of takers.
  head += ": " + std::to_string(taken.size()) + " of " + std::to_string(rows.size()) +
          (rows.size() == 1 ? " student has" : " students have") + " taken it";
  std::vector<std::string> lines = {"", head};
  for (std::string& line : nameLines("  Taken:  ", taken)) lines.push_back(std::move(line));
  for (std::string& line : nameLines("  Not yet:", notYet)) lines.push_back(std::move(line));
  return lines;
}

// Fills in tookAssigned for every row by asking tookAssignedList about the student's report. It
// has to run before assignedLines, which sorts the students by that flag.
void markAssignedTakers(const std::string& directory, const ClassSettings& settings,
                        std::vector<ClassRow>& rows) {
  FileStore files(directory);
  for (ClassRow& row : rows)
    row.tookAssigned =
        tookAssignedList(files, row.fileName, settings.assignedList, settings.assignedSince);
}

}  // namespace

int runClassOverview(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Help is answered first, even if other options on the line are wrong or do not go together.
  if (line.has("--help")) {
    context.out << kClassHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (!line.operands().empty())
    return usage(context, "takes no operand " + std::string(line.operands()[0]));
  const std::optional<std::string_view> html = line.value("--html");
  // Each form asked for counts one, so --csv with --print gives 2 and is refused, while 0 means
  // text on the standard output.
  const int forms = (line.has("--csv") ? 1 : 0) + (html ? 1 : 0) + (line.has("--print") ? 1 : 0);
  if (forms > 1) return usage(context, "--csv, --html and --print go one at a time");
  // With "-" the page goes to standard output, which leaves no file that could be opened.
  if (line.has("--open") && (!html || *html == "-"))
    return usage(context, "--open needs --html FILE");
  // The window serves --words and also the words section of the page. A bad --tests is therefore
  // refused even when the output asked for would not use it.
  std::size_t window = kDefaultWordTests;
  if (const auto given = line.value("--tests")) {
    const std::optional<std::size_t> tests = parseWordTests(*given);
    if (!tests) return usage(context, "--tests takes a whole number from 1 to 1000");
    window = *tests;
  }
  // From here on the command is about the students; the words have their own reading and their own
  // outputs.
  if (line.has("--words")) return showHardestWords(context, line, window);

  std::vector<ClassEntry> entries;
  try {
    // Only the page charts the tests; the table keeps none of them.
    entries = readClass(context.directory, html ? kClassChartTests : 0);
  } catch (const Failure& failure) {
    diagnostic(context, "class") << "cannot list the reports (" << errorName(failure.code) << ")\n";
    return kTeacherFailed;
  }
  // A directory that can be listed but holds no report is a failure too, so a script does not take
  // an empty table for a class.
  if (entries.empty()) {
    diagnostic(context, "class") << "no student reports (*.RPT) " << context.place << "\n";
    return kTeacherFailed;
  }
  if (html) {
    // Stays empty when the class neither keeps words nor has a log, or when reading them fails;
    // the page is then written with the students alone.
    std::string wordsSection;
    try {
      // The section is there once the class has missed words to show.
      const ClassWords words = readClassWords(context.directory, window);
      if (words.kept || words.anyLog)
        wordsSection = hardestWordsSection(hardestWords(words.students), words.students, window);
    } catch (const Failure&) {
      // The reports were listed a moment ago; the page goes without the words.
    }
    // What deliverPage announces for a page written to a file, such as "1 student" or "12
    // students".
    const std::string written =
        std::to_string(entries.size()) + (entries.size() == 1 ? " student" : " students");
    // The writer refers to `entries` and `wordsSection`, so both must outlive its use; they are
    // locals of this function and last until it returns.
    return deliverPage(
        context, "class", *html, line.has("--open"),
        [&entries, &wordsSection](std::ostream& out) {
          writeClassPage(out, entries, wordsSection);
        },
        written);
  }
  std::vector<ClassRow> rows;
  rows.reserve(entries.size());
  // This empties the rows inside `entries`, which must not be used afterwards. The page, which
  // needs the entries whole, has already returned above.
  for (ClassEntry& entry : entries) rows.push_back(std::move(entry.row));
  // If the read fails, this stays as it was constructed and the command goes on: the table matters
  // more than the assigned list.
  ClassSettings settings;
  try {
    FileStore files(context.directory);
    settings = readClassSettings(files);
  } catch (const Failure& failure) {
    // The reports are there to show; who has taken this week's list is not.
    diagnostic(context, "class") << "cannot read " << kClassSettingsName << " ("
                                 << errorName(failure.code) << "): this week's list is not shown\n";
  }
  // Done before the branches below, because the CSV is given the name of the list along with the
  // rows, and the text output lists the takers under the table.
  if (!settings.assignedList.empty()) markAssignedTakers(context.directory, settings, rows);
  if (line.has("--csv")) {
    context.out << classCsv(rows, settings.assignedList);
    return kTeacherOk;
  }
  if (line.has("--print")) {
    // The printout holds the table only; the lines about the assigned list are for the text
    // output.
    if (const auto problem = printLines(context, "CLASS", printedTable(rows))) {
      diagnostic(context, "class") << *problem << "\n";
      return kTeacherFailed;
    }
    return kTeacherOk;
  }
  // Only this output follows the style of the terminal, both in its characters and in its colour.
  for (const std::string& text :
       classTableLines(rows, charsetFor(context.style), context.style.colour))
    context.out << text << "\n";
  if (!settings.assignedList.empty()) {
    for (const std::string& text : assignedLines(rows, settings, charsetFor(context.style)))
      context.out << text << "\n";
  }
  FileStore files(context.directory);
  // The hint goes with the text output only, since the CSV and the printout have returned before
  // it.
  if (keepsMissedWords(files))
    context.out << "\nNote: missed words are kept (klovix class --words shows the hardest)\n";
  return kTeacherOk;
}

}  // namespace klovix
