/*
 * Makes a word list out of a student's missed words. The command line and both names are checked
 * before the store is opened, so a usage error touches no file. Then the report must exist, the
 * word log is read, the words to practise are chosen, and the list is written and committed under
 * its name. Store failures end in one handler, and file channel 1 serves each step in turn, so it
 * has to be closed before the next one.
 */
#include "classfiles/report_file.hpp"
#include "classfiles/word_list_file.hpp"
#include "console/failure.hpp"
#include "console/store/file_names.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/text_charset.hpp"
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

// Only --tests takes a value; the other two are plain flags that has() asks for.
constexpr OptionSpec kOptions[] = {
    {"--tests", OptionSpec::Takes::Value}, {"--replace"}, {"--help"}};

constexpr std::string_view kNameRules =
    "1 to 8 characters, none of . \" * + , / : ; < = > ? [ \\ ] |";

// Returns the exit status as well, so that a caller can report the problem and leave in one
// statement.
int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "practice") << problem << " (klovix practice --help)\n";
  return kTeacherUsage;
}

// The dot is looked for in the name as typed, because fileName already carries an extension. The
// store then judges the whole file name, with wildcards refused.
bool isBaseName(std::string_view name, const std::string& fileName) {
  return name.find('.') == std::string_view::npos && storeName(fileName, Wildcards::Refused);
}

// Whether a file of that name is there; other failures are thrown.
bool fileExists(FileStore& files, const std::string& fileName) {
  // Opening the file is the test: a FileNotFound failure means no, and success means yes.
  try {
    files.openInput(1, fileName);
  } catch (const Failure& failure) {
    if (failure.code == ErrorCode::FileNotFound) return false;
    throw;
  }
  // Channel 1 must be free again, since runPractice opens the new list on it after asking here.
  files.close(1);
  return true;
}

}  // namespace

int runPractice(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Asked before the operands are counted, so --help works without NAME and LIST.
  if (line.has("--help")) {
    context.out << kPracticeHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (line.operands().size() != 2) return usage(context, "needs a student NAME and a LIST name");
  std::size_t window = kDefaultWordTests;
  if (const auto given = line.value("--tests")) {
    const std::optional<std::size_t> tests = parseWordTests(*given);
    // A refused value ends the command instead of falling back to the default window.
    if (!tests) return usage(context, "--tests takes a whole number from 1 to 1000");
    window = *tests;
  }
  const std::string_view name = line.operands()[0];
  const std::string_view list = line.operands()[1];
  const std::string reportName = reportFileName(name);
  if (!isBaseName(name, reportName)) {
    diagnostic(context, "practice") << name << " is not a student name: " << kNameRules << "\n";
    return kTeacherUsage;
  }
  const std::string listName = wordListFileName(upperCase(list));
  if (!isBaseName(list, listName)) {
    diagnostic(context, "practice") << list << " is not a list name: " << kNameRules << "\n";
    return kTeacherUsage;
  }
  const TextCharset charset = charsetFor(context.style);
  const std::string student = upperCase(name);
  const std::string shownStudent = inCharset(student, charset);
  const Overwrite overwrite = line.has("--replace") ? Overwrite::Yes : Overwrite::No;
  // Shared by the check before writing and the commit after it, so both refusals give the same
  // message and status.
  const auto taken = [&] {
    diagnostic(context, "practice")
        << inCharset(listName, charset) << " already exists (--replace replaces it)\n";
    return kTeacherFailed;
  };
  try {
    // Created inside the try block, so a Failure thrown while opening the directory is reported
    // below as well.
    FileStore files(context.directory);
    // A log without its report is no student's any more.
    if (!fileExists(files, reportName)) {
      diagnostic(context, "practice") << "no report " << inCharset(reportName, charset)
                                      << " in this directory (klovix class lists the students)\n";
      return kTeacherFailed;
    }
    const StudentWords words = readStudentWords(files, student, window);
    // A note on the log is passed on as a warning; the words that could be read are still used.
    if (!words.note.empty()) {
      diagnostic(context, "practice")
          << shownStudent << ".WRD " << inCharset(words.note, charset) << "\n";
    }
    const std::vector<MissedWord> practise = wordsToPractise(words);
    if (practise.empty()) {
      // Two reasons for an empty result: no log is kept for the student, or the log has no word
      // left to practise in the tests looked at.
      if (!words.hasLog) {
        diagnostic(context, "practice") << "no missed words of " << shownStudent
                                        << " are kept (klovix words --keep keeps them)\n";
      } else {
        diagnostic(context, "practice") << "no word to practise from " << lastTestsText(words.tests)
                                        << " of " << shownStudent << ", no list made\n";
      }
      return kTeacherFailed;
    }
    // Asked before anything is written. With --replace the question is skipped and an existing
    // list does not stop the command.
    if (overwrite == Overwrite::No && fileExists(files, listName)) return taken();
    files.openReplacement(1, listName);
    for (const MissedWord& w : practise) writeWord(files, 1, w.word);
    // The commit is given the overwrite choice too and can still refuse after the check above;
    // that is reported as a name already taken.
    if (!files.commitReplacement(1, overwrite)) return taken();
    // Reached only after a successful commit, so the count printed is that of a list in place.
    context.out << inCharset(listName, charset) << ": " << practise.size()
                << (practise.size() == 1 ? " word" : " words") << " from "
                << lastTestsText(words.tests) << " of " << shownStudent << "\n";
  } catch (const Failure& failure) {
    // Failures that fileExists passes on arrive here too, and end with status kTeacherFailed like
    // a failed write.
    diagnostic(context, "practice") << "cannot write " << inCharset(listName, charset) << ": "
                                    << errorName(failure.code) << "\n";
    return kTeacherFailed;
  }
  return kTeacherOk;
}

}  // namespace klovix
