#include <algorithm>
#include <array>

#include "classfiles/report_table.hpp"
#include "console/failure.hpp"
#include "console/number_form.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/page_output.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/commands/name_argument.hpp"
#include "teacher/renderers/braille_chart.hpp"
#include "teacher/renderers/chart_points.hpp"
#include "teacher/renderers/html_page.hpp"
#include "teacher/renderers/missed_words_output.hpp"
#include "teacher/rows/class_reports.hpp"
#include "teacher/rows/missed_words.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kStudentHelp =
    "Usage: klovix student NAME [--html FILE [--open]]\n"
    "\n"
    "The tests of the student NAME from the report NAME.RPT in the current\n"
    "directory, as List Report shows them, and a chart of the scores by date\n"
    "(in braille on a terminal); of a longer report the last 500 tests.\n"
    "\n"
    "Options:\n"
    "  --html FILE  a page with the table and the chart instead (- for standard\n"
    "               output)\n"
    "  --open       show the page with the desktop's browser\n"
    "  --class URL  the class folder of a WebDAV server instead of the current\n"
    "               directory (the login from ~/.netrc or asked on the terminal)\n"
    "  --help       show this help and end\n";

constexpr OptionSpec kOptions[] = {{"--html", OptionSpec::Takes::Value}, {"--open"}, {"--help"}};

int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "student") << diagnosticText(problem, context.style.glyphs)
                                 << " (klovix student --help)\n";
  return kTeacherUsage;
}

std::string coloured(const OutputStyle& style, std::string_view sgr, const std::string& text) {
  if (style.colour == OutputStyle::Colour::No) return text;
  return "\x1b[" + std::string(sgr) + "m" + text + "\x1b[0m";
}

// The columns of a row of numbers: each number ends where it ends in List
// Report's rows, and a column grows to the left when a number is wider, so
// that every row of a table keeps the same places.
struct TableLayout {
  // The widths of the row number, score, words, correct, tries and wrong,
  // each with the blanks before it.
  std::array<std::size_t, 6> widths = {3, 7, 6, 9, 10, 7};
  // Where the header takes the blanks of a wider column.
  static constexpr std::array<std::size_t, 6> kHeaderAt = {0, 22, 30, 38, 48, 56};

  void fit(std::size_t column, const std::string& number) {
    // One blank at least stays between a number and what comes before it.
    widths[column] = std::max(widths[column], number.size() + 1);
  }
  std::string header() const {
    std::string header(kReportColumnHeader);
    const TableLayout usual;
    for (std::size_t i = widths.size(); i-- > 0;)
      header.insert(kHeaderAt[i], widths[i] - usual.widths[i], ' ');
    return header;
  }
};

std::string rightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::array<std::string, 6> rowNumbers(std::size_t rowNumber, const ReportRecord& r) {
  return {std::to_string(rowNumber), writeForm(r.score), writeForm(r.words),
          writeForm(r.correct),      writeForm(r.tries), writeForm(r.wrong)};
}

std::string rowText(const TableLayout& layout, const std::array<std::string, 6>& numbers,
                    const ReportRecord& r) {
  const auto column = [&](std::size_t i) { return rightAligned(numbers[i], layout.widths[i]); };
  return column(0) + " ) " + r.date + "   " + r.grade + column(1) + " %" + column(2) + column(3) +
         column(4) + column(5) + "   " + r.wordListFile;
}

void showTable(TeacherContext& context, const StudentReport& report, const StudentWords& words) {
  const OutputStyle& style = context.style;
  const TextCharset charset = charsetFor(style);
  std::ostream& out = context.out;
  TableLayout layout;
  std::size_t rowNumber = report.leftOut();
  for (const ReportRecord& record : report.records) {
    const std::array<std::string, 6> numbers = rowNumbers(++rowNumber, record);
    for (std::size_t i = 0; i < numbers.size(); ++i) layout.fit(i, numbers[i]);
  }
  out << "\n"
      << std::string(32, ' ')
      << coloured(style, "1", "REPORT -- " + inCharset(report.student, charset)) << "\n\n";
  if (report.leftOut() > 0) out << leftOutNote(report) << "\n\n";
  out << coloured(style, "33", layout.header()) << "\n"
      << coloured(style, "31", std::string(80, '-')) << "\n";
  rowNumber = report.leftOut();
  for (const ReportRecord& record : report.records) {
    out << inCharset(rowText(layout, rowNumbers(++rowNumber, record), record), charset) << "\n";
  }
  if (!report.note.empty()) {
    out << "\nNote: " << inCharset(report.student, charset) << ".RPT " << report.note << "\n";
  }
  // Only a student whose missed words were kept has words to practise.
  if (words.hasLog) {
    out << "\n";
    for (const std::string& text : practiseLines(words, words.tests, charset)) out << text << "\n";
  }
  // A chart is for the eyes: output that goes to a file or a pipe gets the table alone.
  if (style.terminal == OutputStyle::Terminal::No) return;
  const std::vector<std::string> chart = brailleChartLines(chartData(report.records), style);
  if (!chart.empty()) out << "\n";
  for (const std::string& line : chart) out << line << "\n";
}

}  // namespace

int runStudentChart(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  if (line.has("--help")) {
    context.out << kStudentHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (line.operands().size() != 1) return usage(context, "needs one student NAME");
  const std::optional<std::string_view> html = line.value("--html");
  if (line.has("--open") && (!html || *html == "-"))
    return usage(context, "--open needs --html FILE");

  // The name as the menu would take it typed, so the report it finds is the
  // one the menu and the class overview show.
  const OutputStyle::Glyphs glyphs = context.style.glyphs;
  std::string problem;
  const std::optional<NameArgument> student =
      nameArgument(line.operands()[0], FileKind::Report, problem);
  if (!student) {
    diagnostic(context, "student")
        << diagnosticText(line.operands()[0], glyphs)
        << " is not a student name: " << diagnosticText(problem, glyphs) << "\n";
    return kTeacherUsage;
  }
  const std::string fileName = inCharset(student->fileName, charsetFor(context.style));
  FileStore files(context.directory);
  const StudentReport report = readStudentReport(files, student->fileName);
  if (report.tests == 0 && !report.note.empty()) {
    if (report.note.find(errorName(ErrorCode::FileNotFound)) != std::string::npos) {
      diagnostic(context, "student") << "no report " << fileName << " " << context.place
                                     << " (klovix class lists the students)\n";
    } else {
      diagnostic(context, "student")
          << fileName << " " << diagnosticText(report.note, glyphs) << "\n";
    }
    return kTeacherFailed;
  }
  const StudentWords words = readStudentWords(files, report.student, kDefaultWordTests);
  if (html) {
    const std::string wordsSection = words.hasLog ? practiseSection(words, words.tests) : "";
    const std::string written =
        std::to_string(report.records.size()) + (report.records.size() == 1 ? " test" : " tests");
    return deliverPage(
        context, "student", *html, line.has("--open"),
        [&report, &wordsSection](std::ostream& out) {
          writeStudentPage(out, report, wordsSection);
        },
        written);
  }
  showTable(context, report, words);
  return kTeacherOk;
}

}  // namespace klovix
