/*
 * Sets, clears or tells the word list assigned to a class, which is kept as a file name and a date
 * in the class settings. runAssign checks the command line and hands over to assign, assignNone or
 * tellAssigned. The two that change something read the settings, edit a copy and pass both to
 * writeClassSettings. A Failure thrown on the way is caught in runAssign, which reports it and
 * returns kTeacherFailed.
 */
#include <ctime>
#include <optional>
#include <string>

#include "classfiles/class_settings.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/commands/name_argument.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kAssignHelp =
    "Usage: klovix assign LIST\n"
    "       klovix assign --none\n"
    "\n"
    "Makes the word list LIST.FIL this week's list of the class in the current\n"
    "directory: at the Test's list question it stands ready, and Enter takes it\n"
    "(Esc clears it for another list). klovix class shows who has taken it since\n"
    "the day it was assigned, and who has not. Without LIST, tells which list is\n"
    "assigned.\n"
    "\n"
    "Options:\n"
    "  --none  no list is assigned any more\n"
    "  --help  show this help and end\n"
    "\n"
    "Exit status: 0 done, 1 when LIST.FIL is not a list of the class or the\n"
    "setting cannot be written, 2 for a bad command line or list name.\n";

constexpr OptionSpec kOptions[] = {{"--none"}, {"--help"}};

int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "assign") << problem << " (klovix assign --help)\n";
  return kTeacherUsage;
}

// Today as a report dates a test: mm-dd-yyyy.
std::string today() {
  // The date is that of the local time zone, so it changes at the user's own midnight.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The text takes ten characters and the closing null, as in 03-09-2024.
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

void tellAssigned(TeacherContext& context, const ClassSettings& settings) {
  if (settings.assignedList.empty()) {
    context.out << "No list is assigned (klovix assign LIST assigns one).\n";
    return;
  }
  context.out << "This week's list is "
              << inCharset(settings.assignedList, charsetFor(context.style));
  // A list can stand in the settings without a date; the sentence then ends after its name.
  if (!settings.assignedSince.empty())
    context.out << ", assigned " << inCharset(settings.assignedSince, charsetFor(context.style));
  context.out << ".\n";
}

int assign(TeacherContext& context, const NameArgument& list) {
  FileStore files(context.directory);
  const std::string shown = inCharset(list.fileName, charsetFor(context.style));
  // The list must be there before the settings are read, so a mistyped name changes nothing.
  if (!files.isThere(1, list.fileName)) {
    diagnostic(context, "assign") << shown << " is not a list of this class\n";
    return kTeacherFailed;
  }
  // `read` stays as it came from the file, because writeClassSettings needs it beside the edited
  // copy. When that call returns false, the user gets kChangedMeanwhile and the command fails.
  const ClassSettings read = readClassSettings(files);
  ClassSettings settings = read;
  settings.assignedList = list.fileName;
  settings.assignedSince = today();
  if (!writeClassSettings(files, read, settings)) {
    diagnostic(context, "assign") << kChangedMeanwhile << "\n";
    return kTeacherFailed;
  }
  // The date needs no inCharset here: it comes fresh from today() and holds only digits and
  // hyphens.
  context.out << shown << " is this week's list from " << settings.assignedSince
              << " on (klovix assign --none ends it).\n";
  return kTeacherOk;
}

int assignNone(TeacherContext& context) {
  FileStore files(context.directory);
  const ClassSettings read = readClassSettings(files);
  // Having nothing to clear counts as success, and the settings are not written.
  if (read.assignedList.empty()) {
    context.out << "No list is assigned.\n";
    return kTeacherOk;
  }
  const std::string was = inCharset(read.assignedList, charsetFor(context.style));
  ClassSettings settings = read;
  // Name and date are cleared together, so no date is left behind without its list.
  settings.assignedList.clear();
  settings.assignedSince.clear();
  if (!writeClassSettings(files, read, settings)) {
    diagnostic(context, "assign") << kChangedMeanwhile << "\n";
    return kTeacherFailed;
  }
  context.out << was << " is no longer assigned.\n";
  return kTeacherOk;
}

}  // namespace

int runAssign(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Help comes before the check for problems, so --help is answered even when the rest of the line
  // is wrong.
  if (line.has("--help")) {
    context.out << kAssignHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (line.operands().size() > 1) return usage(context, "takes one LIST");
  // Giving a list and asking for none contradict each other, so neither is carried out.
  if (line.has("--none") && !line.operands().empty()) return usage(context, "LIST or --none");
  try {
    if (line.has("--none")) return assignNone(context);
    // With neither LIST nor --none the command only reads and tells, and ends with status 0.
    if (line.operands().empty()) {
      FileStore files(context.directory);
      tellAssigned(context, readClassSettings(files));
      return kTeacherOk;
    }
    std::string problem;
    const std::optional<NameArgument> list =
        nameArgument(line.operands()[0], FileKind::WordList, problem);
    // A name that cannot be a list name is a usage error (2), while a proper name without a file
    // is a failure (1) reported by assign. The operand is shown through diagnosticText because it
    // may hold control characters.
    if (!list) {
      diagnostic(context, "assign")
          << diagnosticText(line.operands()[0], context.style.glyphs)
          << " is not a list name: " << diagnosticText(problem, context.style.glyphs) << "\n";
      return kTeacherUsage;
    }
    return assign(context, *list);
  } catch (const Failure& failure) {
    diagnostic(context, "assign") << "cannot change " << kClassSettingsName << ": "
                                  << errorName(failure.code) << "\n";
    return kTeacherFailed;
  }
}

}  // namespace klovix
