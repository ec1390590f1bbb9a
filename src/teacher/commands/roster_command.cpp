/*
 * Enrols the students of a class list as empty reports and switches the Test's choice of names on
 * or off. Control starts in runRoster, which settles the options and hands a class list to
 * enrolFrom; that reads the bytes, has readRosterText turn them into entries and gives them one by
 * one to an Enrolment, which keeps the counts. The class setting is switched on last, through
 * setRoster, and only when at least one listed student was enrolled now or before.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "classfiles/class_settings.hpp"
#include "classfiles/report_file.hpp"
#include "classfiles/word_log.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/commands/name_argument.hpp"
#include "teacher/commands/roster_text.hpp"
#include "teacher/commands/text_lines.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kRosterHelp =
    "Usage: klovix roster [--dry-run] CLASSFILE\n"
    "       klovix roster [--on | --off]\n"
    "\n"
    "Enrols the students of CLASSFILE (- for standard input) in the class in the\n"
    "current directory: each gets an empty report NAME.RPT, as Report Log makes\n"
    "it. CLASSFILE is UTF-8 text (a spreadsheet's \"CSV UTF-8\"): one name a\n"
    "line, or the CSV a school's system exports (commas, semicolons or tabs)\n"
    "with a header row that names a Name or Student column, or First Name and\n"
    "Last Name columns: then the first name is taken, with the last name's\n"
    "initial where two share one. A name must fit a report: 1 to 8 characters,\n"
    "none of . \" * + , / : ; < = > ? [ \\ ] |.\n"
    "Each student is reported as enrolled or already enrolled, each name that\n"
    "cannot be one with its line and why.\n"
    "\n"
    "From then on the Test's name question shows the enrolled students to\n"
    "choose from, and takes no other name.\n"
    "\n"
    "Options:\n"
    "  --dry-run  show what would be done, and write nothing\n"
    "  --on       the Test offers the enrolled students (no file needed)\n"
    "  --off      students type their name again; the reports stay\n"
    "  --help     show this help and end\n"
    "\n"
    "Without a file or an option, tells whether the Test offers the names.\n"
    "Exit status: 0 done, 1 when no student could be enrolled, 2 for a bad\n"
    "command line.\n";

constexpr OptionSpec kOptions[] = {{"--dry-run"}, {"--on"}, {"--off"}, {"--help"}};

// A class list is a few hundred names; a text past this is not one.
constexpr std::size_t kMaxRosterBytes = std::size_t{1024} * 1024;

// Returns the exit status for a bad command line along with the message, so that a caller can end
// with `return usage(...)`.
int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "roster") << problem << " (klovix roster --help)\n";
  return kTeacherUsage;
}

// The bytes of `path`, or nothing after saying why not.
std::optional<std::string> readClassList(std::string_view path, TeacherContext& context) {
  const std::string shown = path == "-" ? "(standard input)" : std::string(path);
  const int fd = path == "-" ? 0 : ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  std::string bytes;
  int error = fd < 0 ? errno : 0;
  char block[65536];
  // The limit is tested before each read, so the text may pass it by up to one block, which is how
  // the check below notices a text that is too long. Sixteen full blocks make exactly 1,048,576
  // bytes and still pass the test; one more read then finds either the end or too much.
  while (error == 0 && bytes.size() <= kMaxRosterBytes) {
    const ssize_t n = ::read(fd, block, sizeof block);
    // A signal that interrupts the read is no error; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  // The reason for a failure is already kept in `error`, so closing cannot overwrite it. Neither
  // the -1 of a failed open nor descriptor 0, standard input, is closed.
  if (fd > 0) ::close(fd);
  if (error != 0) {
    diagnostic(context, "roster") << "cannot read " << diagnosticText(shown, context.style.glyphs)
                                  << ": " << std::strerror(error) << "\n";
    return std::nullopt;
  }
  if (bytes.size() > kMaxRosterBytes) {
    diagnostic(context, "roster") << diagnosticText(shown, context.style.glyphs)
                                  << " is larger than 1 MiB, more than a class list; nobody "
                                     "enrolled\n";
    return std::nullopt;
  }
  return bytes;
}

// The report a name makes, or nothing with why not in `problem`.
std::optional<NameArgument> studentName(std::string_view name, std::string& problem) {
  std::string reason;
  const std::optional<std::string> inCodePage = codePageText(name, reason);
  // The length is measured in the code page, because UTF-8 takes two bytes or more for a letter
  // outside ASCII: "Zoë" is four bytes there. A name that does not convert skips this test and is
  // left to nameArgument, whose `problem` is the one reported.
  if (inCodePage && inCodePage->size() > kMaxReportBaseLength) {
    problem = "longer than 8 characters";
    return std::nullopt;
  }
  return nameArgument(name, FileKind::Report, problem);
}

// Enrols as Report Log does: the empty report, and no word log left behind
// under the name by a report removed outside the program.
bool enrol(FileStore& files, const NameArgument& student) {
  // A report that is already there ends the work here, so the word log of a student enrolled
  // earlier is kept. A Failure from this call is not caught below, and take counts it as a
  // refusal.
  if (!createReport(files, student.fileName)) return false;
  try {
    removeWordLog(files, wordLogFileName(student.baseName));
  } catch (const Failure&) {
    // A log that may not be deleted stays; Delete Report tries again.
  }
  return true;
}

// Each entry of the list raises exactly one of these, so together they add up to the number of
// entries taken.
struct RosterCounts {
  std::size_t added = 0;
  std::size_t there = 0;
  std::size_t refused = 0;
  std::size_t twice = 0;
};

std::string students(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " student" : " students");
}

// Takes the entries of one class list in their order, reports each as it goes and adds up the
// results. It keeps a reference to the context, which must outlive it. In a dry run it makes the
// same checks, but only looks for reports and creates none.
class Enrolment {
 public:
  Enrolment(TeacherContext& context, std::string shownPath, bool dryRun)
      : context_(context),
        files_(context.directory),
        path_(std::move(shownPath)),
        dryRun_(dryRun) {}

  const RosterCounts& counts() const { return counts_; }

  void take(const RosterEntry& entry) {
    std::string problem;
    const std::optional<NameArgument> student = studentName(entry.name, problem);
    if (!student) {
      refuse(entry, "cannot be a student's name: " + problem);
      return;
    }
    // Names are compared by the report they lead to and not by their spelling, since two that give
    // the same file name are one student. Without this a dry run would count such a student twice
    // as "would be enrolled", as no report appears between the two. A name whose enrolment failed
    // stays in the set as well, so its second mention is not tried again.
    if (!seen_.insert(student->fileName).second) {
      ++counts_.twice;
      say(entry, "is named a second time, and taken once");
      return;
    }
    const std::string shown = inCharset(student->fileName, charsetFor(context_.style));
    try {
      // Both branches answer whether the report is new: the dry run asks if it is missing, the
      // real run creates it and learns whether it was there.
      const bool added = dryRun_ ? !files_.isThere(1, student->fileName) : enrol(files_, *student);
      ++(added ? counts_.added : counts_.there);
      context_.out << shown << ": "
                   << (added ? (dryRun_ ? "would be enrolled" : "enrolled") : "already enrolled")
                   << "\n";
    } catch (const Failure& failure) {
      // A failure with one student is counted and reported, and the rest of the list is still
      // taken.
      refuse(entry, "cannot be enrolled: " + std::string(errorName(failure.code)));
    }
  }

 private:
  void refuse(const RosterEntry& entry, const std::string& why) {
    ++counts_.refused;
    say(entry, why);
  }

  // "FILE:LINE: "NAME" why", made safe for the terminal.
  void say(const RosterEntry& entry, const std::string& why) {
    context_.err << diagnosticText(path_, context_.style.glyphs) << ":" << entry.line << ": \""
                 << diagnosticText(entry.name, context_.style.glyphs) << "\" " << why << "\n";
  }

  TeacherContext& context_;
  FileStore files_;
  std::string path_;
  bool dryRun_;
  RosterCounts counts_;
  std::set<std::string> seen_;
};

// Turns the Test's choice of names on or off; false after saying why not.
bool setRoster(TeacherContext& context, bool on) {
  try {
    FileStore files(context.directory);
    const ClassSettings read = readClassSettings(files);
    // When the setting already has the wanted value nothing is written, so enrolling from a second
    // list leaves the settings file alone.
    if (read.roster == on) return true;
    // `read` stays as it was found, because writeClassSettings needs it beside the new settings; a
    // false result is reported as a change made meanwhile.
    ClassSettings settings = read;
    settings.roster = on;
    if (!writeClassSettings(files, read, settings)) {
      diagnostic(context, "roster") << kChangedMeanwhile << "\n";
      return false;
    }
  } catch (const Failure& failure) {
    diagnostic(context, "roster") << "cannot change " << kClassSettingsName << ": "
                                  << errorName(failure.code) << "\n";
    return false;
  }
  return true;
}

int enrolFrom(std::string_view path, bool dryRun, TeacherContext& context) {
  const std::optional<std::string> bytes = readClassList(path, context);
  if (!bytes) return kTeacherFailed;
  const std::string shown = path == "-" ? "(standard input)" : std::string(path);
  const RosterText roster = readRosterText(*bytes);
  // A table without a usable name column ends here, before an Enrolment exists, so no report has
  // been created yet.
  if (!roster.problem.empty()) {
    diagnostic(context, "roster") << diagnosticText(shown, context.style.glyphs) << ": "
                                  << roster.problem << "; nobody enrolled\n";
    return kTeacherFailed;
  }
  Enrolment enrolment(context, shown, dryRun);
  for (const RosterEntry& entry : roster.entries) enrolment.take(entry);
  const RosterCounts& counts = enrolment.counts();
  // With two new students, one known and one listed twice this gives "2 students enrolled, 1
  // already enrolled, 0 refused, 1 named twice"; the last part appears only when there is such a
  // name.
  std::string summary = students(counts.added) + (dryRun ? " would be enrolled, " : " enrolled, ") +
                        std::to_string(counts.there) + " already enrolled, " +
                        std::to_string(counts.refused) + " refused";
  if (counts.twice > 0) summary += ", " + std::to_string(counts.twice) + " named twice";
  // Students who were already enrolled count as success, so running the same list again ends with
  // status 0. An empty list, or one in which every name was refused, ends here and leaves the
  // setting untouched.
  if (counts.added + counts.there == 0) {
    diagnostic(context, "roster") << "no student's name in "
                                  << diagnosticText(shown, context.style.glyphs) << " (" << summary
                                  << ")\n";
    return kTeacherFailed;
  }
  if (dryRun) {
    diagnostic(context, "roster") << summary << "; nothing written (--dry-run)\n";
    return kTeacherOk;
  }
  // The reports exist by now and stay if the setting cannot be changed; another run then finds
  // them as already enrolled.
  if (!setRoster(context, true)) return kTeacherFailed;
  context.out << summary << "; the Test offers the enrolled students by name\n";
  return kTeacherOk;
}

}  // namespace

int runRoster(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Help comes before the check for problems, so it is shown even when another option is wrong.
  if (line.has("--help")) {
    context.out << kRosterHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  const bool on = line.has("--on");
  const bool off = line.has("--off");
  if (on && off) return usage(context, "--on or --off, not both");
  if (line.operands().size() > 1) return usage(context, "takes one CLASSFILE");
  if (line.operands().size() == 1) {
    if (on || off) return usage(context, "--on and --off take no CLASSFILE");
    return enrolFrom(line.operands()[0], line.has("--dry-run"), context);
  }
  if (line.has("--dry-run")) return usage(context, "--dry-run needs a CLASSFILE");
  // With --off alone `on` is false, so the one value serves both options. The setting is then read
  // again below, and the closing message tells what the class holds after the change.
  if ((on || off) && !setRoster(context, on)) return kTeacherFailed;
  bool roster = false;
  try {
    FileStore files(context.directory);
    roster = readClassSettings(files).roster;
  } catch (const Failure& failure) {
    diagnostic(context, "roster") << "cannot read " << kClassSettingsName << ": "
                                  << errorName(failure.code) << "\n";
    return kTeacherFailed;
  }
  context.out << (roster ? "The Test offers the enrolled students by name (klovix roster --off "
                           "ends it).\n"
                         : "Students type their name at the Test (klovix roster --on offers the "
                           "enrolled students).\n");
  return kTeacherOk;
}

}  // namespace klovix
