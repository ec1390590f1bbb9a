/*
 * Turns the keeping of missed words on or off for a class, or tells which it is, by creating,
 * deleting or asking about one switch file in the context's directory. runWords reads the options
 * first and returns before it touches a file when help is asked for or the line is wrong. turnOn
 * and turnOff then give back whether the state changed, which picks the message, while other file
 * errors travel as a Failure to the one catch in runWords.
 */
#include "classfiles/word_log.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kWordsHelp =
    "Usage: klovix words [--keep | --stop]\n"
    "\n"
    "Whether the class in the current directory keeps the words its students\n"
    "miss. While they are kept, every finished test adds one line a word to the\n"
    "student's word log NAME.WRD: the date, the list, the word and the wrong\n"
    "answers it took (0 when it was right the first time). klovix practice makes\n"
    "a list of a student's missed words, klovix class --words shows the words\n"
    "the class finds hardest. Delete Report removes a student's log with the\n"
    "report. Without an option, tells whether missed words are kept.\n"
    "\n"
    "Options:\n"
    "  --keep  keep missed words from the next test on (stored in the class\n"
    "          directory as WORDLOG.ON, so every computer sharing it follows)\n"
    "  --stop  keep no more; the logs kept so far stay\n"
    "  --help  show this help and end\n";

constexpr OptionSpec kOptions[] = {{"--keep"}, {"--stop"}, {"--help"}};

int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "words") << problem << " (klovix words --help)\n";
  return kTeacherUsage;
}

// The switch's one record says what it is to anyone who opens it.
bool turnOn(FileStore& files) {
  // The three calls share file number 1, so the record goes into the replacement that the last
  // call commits.
  files.openReplacement(1, kWordLogSwitchName);
  files.writeRecord(1, {RecordItem{std::string("MISSED WORDS ARE KEPT")}});
  // With Overwrite::No a switch that is already there is left alone, and runWords reads false as
  // "already kept".
  return files.commitReplacement(1, Overwrite::No);
}

bool turnOff(FileStore& files) {
  try {
    files.deleteFile(kWordLogSwitchName);
  } catch (const Failure& failure) {
    // A missing switch is the normal state of a class that keeps no words, so it becomes false.
    // Other codes must go on to runWords, or a failed deletion would be told as "not kept".
    if (failure.code == ErrorCode::FileNotFound) return false;
    throw;
  }
  return true;
}

}  // namespace

int runWords(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  // Tested before problem(), so a request for help wins over a mistake found in the same line.
  if (line.has("--help")) {
    context.out << kWordsHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  if (!line.operands().empty())
    return usage(context, "takes no operand " + std::string(line.operands()[0]));
  // The branches below test --keep first, so without this check --stop would be dropped silently
  // when both are given.
  if (line.has("--keep") && line.has("--stop")) return usage(context, "--keep or --stop, not both");

  FileStore files(context.directory);
  try {
    if (line.has("--keep")) {
      context.out << (turnOn(files) ? "Missed words are kept from the next test on (klovix words "
                                      "--stop ends it).\n"
                                    : "Missed words are already kept in this class.\n");
    } else if (line.has("--stop")) {
      context.out << (turnOff(files) ? "Missed words are no longer kept; the logs kept so far "
                                       "stay until Delete Report removes them.\n"
                                     : "Missed words are not kept in this class.\n");
    } else {
      context.out << (keepsMissedWords(files)
                          ? "Missed words are kept in this class.\n"
                          : "Missed words are not kept in this class (klovix words --keep keeps "
                            "them).\n");
    }
  } catch (const Failure& failure) {
    diagnostic(context, "words") << "cannot change " << kWordLogSwitchName << ": "
                                 << errorName(failure.code) << "\n";
    return kTeacherFailed;
  }
  return kTeacherOk;
}

}  // namespace klovix
