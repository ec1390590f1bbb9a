/*
 * Makes a word list of the words a student missed in the latest tests. runPractice first settles
 * the command line and both names, then looks for the student's report, reads the word log through
 * readStudentWords and lets wordsToPractise choose the words. Only when there is something to
 * practise is the list opened as a replacement, filled and committed. A bad command line or name
 * returns the usage status, while a missing report, an empty choice, a taken name or a Failure
 * from the store returns the failed status.
 */
#include "classfiles/report_file.hpp"
#include "classfiles/word_list_file.hpp"
#include "console/failure.hpp"
#include "console/store/file_names.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/commands/name_argument.hpp"
#include "teacher/renderers/missed_words_output.hpp"
#include "teacher/rows/missed_words.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kPracticeHelp =
    "Usage: klovix practice [--tests N] [--replace] NAME LIST\n"
    "\n"
    "Makes the word list LIST.FIL in the current directory of the words the\n"
    "student NAME missed in the last N tests and has not spelled right the first\n"
    "time since, the most missed first. The words come from the student's word\n"
    "log NAME.WRD, which finished tests fill while the class keeps missed words\n"
    "(klovix words --keep).\n"
    "\n"
    "Options:\n"
    "  --tests N  how many of the student's last tests to look at, 1 to 1000\n"
    "             (5 unless given)\n"
    "  --replace  replace an existing list of that name\n"
    "  --help     show this help and end\n"
    "\n"
    "Exit status: 0 when the list was written, 1 when there is no word to\n"
    "practise or the list could not be written, 2 for a bad command line or name.\n";

// Only --tests carries a value; the other two are flags.
constexpr OptionSpec kOptions[] = {
    {"--tests", OptionSpec::Takes::Value}, {"--replace"}, {"--help"}};

int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "practice") << problem << " (klovix practice --help)\n";
  return kTeacherUsage;
}

}  // namespace

int runPractice(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  if (line.has("--help")) {
    context.out << kPracticeHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (line.operands().size() != 2) return usage(context, "needs a student NAME and a LIST name");
  // Used as it stands when --tests is not given; parseWordTests checks a given value, and one it
  // refuses ends the command before any file is touched.
  std::size_t window = kDefaultWordTests;
  if (const auto given = line.value("--tests")) {
    const std::optional<std::size_t> tests = parseWordTests(*given);
    if (!tests) return usage(context, "--tests takes a whole number from 1 to 1000");
    window = *tests;
  }
  // Both names as the menu would take them typed, so that the report found is
  // the one `klovix student` and the class overview show.
  const OutputStyle::Glyphs glyphs = context.style.glyphs;
  // Shared by both name checks, which is possible because each failure returns at once after
  // showing it.
  std::string problem;
  const std::optional<NameArgument> given =
      nameArgument(line.operands()[0], FileKind::Report, problem);
  if (!given) {
    diagnostic(context, "practice")
        << diagnosticText(line.operands()[0], glyphs)
        << " is not a student name: " << diagnosticText(problem, glyphs) << "\n";
    return kTeacherUsage;
  }
  const std::optional<NameArgument> listArgument =
      nameArgument(line.operands()[1], FileKind::WordList, problem);
  if (!listArgument) {
    diagnostic(context, "practice")
        << diagnosticText(line.operands()[1], glyphs)
        << " is not a list name: " << diagnosticText(problem, glyphs) << "\n";
    return kTeacherUsage;
  }
  // These references point into the two optionals above, which live until the function returns.
  const std::string& reportName = given->fileName;
  const std::string& listName = listArgument->fileName;
  const TextCharset charset = charsetFor(context.style);
  const std::string& student = given->baseName;
  // The names are kept in the code page for finding files and turned into the output's character
  // set only for showing.
  const std::string shownStudent = inCharset(student, charset);
  const Overwrite overwrite = line.has("--replace") ? Overwrite::Yes : Overwrite::No;
  // Needed twice: for a list found before the writing starts, and for a commit that is refused
  // because the name was taken in the meantime.
  const auto taken = [&] {
    diagnostic(context, "practice")
        << inCharset(listName, charset) << " already exists (--replace replaces it)\n";
    return kTeacherFailed;
  };
  try {
    FileStore files(context.directory);
    // A log without its report is no student's any more.
    if (!files.isThere(1, reportName)) {
      diagnostic(context, "practice") << "no report " << inCharset(reportName, charset) << " "
                                      << context.place << " (klovix class lists the students)\n";
      return kTeacherFailed;
    }
    const StudentWords words = readStudentWords(files, student, window);
    // A note is passed on to the user but does not stop the command; the words that could be read
    // are still used.
    if (!words.note.empty()) {
      diagnostic(context, "practice")
          << shownStudent << ".WRD " << inCharset(words.note, charset) << "\n";
    }
    const std::vector<MissedWord> practise = wordsToPractise(words);
    if (practise.empty()) {
      // No words can mean two things, and the user needs to know which: no log is kept for the
      // student, or the log has nothing left to practise in these tests.
      if (!words.hasLog) {
        diagnostic(context, "practice") << "no missed words of " << shownStudent
                                        << " are kept (klovix words --keep keeps them)\n";
      } else {
        diagnostic(context, "practice") << "no word to practise from " << lastTestsText(words.tests)
                                        << " of " << shownStudent << ", no list made\n";
      }
      return kTeacherFailed;
    }
    // Comes after the choice of words, so a student with nothing to practise is told that first,
    // even when the list name is taken as well.
    if (overwrite == Overwrite::No && files.isThere(1, listName)) return taken();
    files.openReplacement(1, listName);
    // Written in the order wordsToPractise returned them, which thus becomes the order of the
    // list.
    for (const MissedWord& w : practise) writeWord(files, 1, w.word);
    // Until this succeeds the list does not have its name, so a Failure while writing the words
    // leaves an existing list of that name as it was.
    if (!files.commitReplacement(1, overwrite)) return taken();
    context.out << inCharset(listName, charset) << ": " << practise.size()
                << (practise.size() == 1 ? " word" : " words") << " from "
                << lastTestsText(words.tests) << " of " << shownStudent << "\n";
  } catch (const Failure& failure) {
    diagnostic(context, "practice") << "cannot write " << inCharset(listName, charset) << ": "
                                    << errorName(failure.code) << "\n";
    return kTeacherFailed;
  }
  return kTeacherOk;
}

}  // namespace klovix
