/*
 * Shows, sets or removes the teacher's word of a class, which the settings hold only as a hash.
 * runTeacherWord checks the command line and either tells whether a word is set or calls change.
 * That asks for the current word if there is one, then for a new one when setting, and writes the
 * settings last, so a wrong or missing answer leaves them as they were. Questions go through the
 * context's askSecret, and hashing and checking through its wordHasher.
 */
#include <optional>
#include <string>

#include "classfiles/class_settings.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "teacher/cli/command_line.hpp"
#include "teacher/commands/text_lines.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix {
namespace {

constexpr std::string_view kTeacherWordHelp =
    "Usage: klovix teacher-word [--set | --clear]\n"
    "\n"
    "The teacher's word of the class in the current directory. While one is set,\n"
    "Make File, Delete File and Delete Report (menu keys 1, 4 and 9) ask for it\n"
    "before their question, and three wrong tries go back to the menu. It is kept\n"
    "in KLOVIX.CLS only as a salted one-way hash (PBKDF2-HMAC-SHA256, which the\n"
    "web edition checks too), never as it was typed. Without an option, tells\n"
    "whether a word is set.\n"
    "\n"
    "The word is read from the terminal without echo (or a line at a time from\n"
    "standard input when that is not a terminal): 4 to 40 characters that the\n"
    "program's keyboard can type.\n"
    "\n"
    "Options:\n"
    "  --set    set a new word, asked twice (the current one first, if one is set)\n"
    "  --clear  ask for the current word, then remove it\n"
    "  --help   show this help and end\n"
    "\n"
    "Exit status: 0 done, 1 when the word was not given, was wrong or cannot be\n"
    "kept, 2 for a bad command line.\n";

constexpr OptionSpec kOptions[] = {{"--set"}, {"--clear"}, {"--help"}};

int usage(TeacherContext& context, std::string_view problem) {
  diagnostic(context, "teacher-word") << problem << " (klovix teacher-word --help)\n";
  return kTeacherUsage;
}

// Returns the status so that change can end with it; the helpers that answer with a bool or an
// optional use it for the message alone.
int failed(TeacherContext& context, std::string_view why) {
  diagnostic(context, "teacher-word") << why << "\n";
  return kTeacherFailed;
}

// The answer in the code page, as the menu's keyboard would type it.
std::optional<std::string> ask(TeacherContext& context, std::string_view question) {
  // Nothing is returned both when the context has no way to ask and when no answer came, and
  // callers report either as a word not given.
  if (!context.askSecret) return std::nullopt;
  const std::optional<std::string> answer = context.askSecret(question);
  if (!answer) return std::nullopt;
  std::string reason;
  std::optional<std::string> typed = codePageText(*answer, reason);
  // An answer that does not fit the code page must not look like no answer. The control byte
  // stands in for it: newWord refuses it as a new word, and as a repeat it differs from the first.
  return typed ? typed : std::string(1, '\x01');  // a control byte: never a word
}

// Asks for the word set now; false after saying why it is not given.
bool currentWordGiven(TeacherContext& context, const std::string& stored) {
  const std::optional<std::string> word = ask(context, "Current teacher's word: ");
  if (!word) {
    failed(context, "no word was given");
    return false;
  }
  // The result has three cases: empty when the check itself failed, with the reason in problem(),
  // otherwise true or false for the word. An empty result must not be read as a wrong word, hence
  // the separate message.
  const std::optional<bool> right = context.wordHasher->matches(stored, *word);
  if (!right) {
    failed(context, "cannot check the word: " + context.wordHasher->problem());
    return false;
  }
  if (!*right) failed(context, "that is not the teacher's word; nothing changed");
  return *right;
}

// The new word asked twice, or nothing after saying why.
std::optional<std::string> newWord(TeacherContext& context) {
  std::optional<std::string> word = ask(context, "New teacher's word: ");
  if (!word) {
    failed(context, "no word was given");
    return std::nullopt;
  }
  bool control = false;
  // The cast matters where char is signed: a code page byte of 128 or more would be negative
  // there, fall below 32 and make an accented letter count as a control character.
  for (const char c : *word) control = control || static_cast<unsigned char>(c) < 32;
  // The length is counted after the change to the code page, so an accented letter is not counted
  // by its UTF-8 bytes. The test comes before the second question, so an unfit word is not asked
  // for twice.
  if (control || word->size() < kMinTeacherWordLength || word->size() > kMaxTeacherWordLength) {
    failed(context, "the word must be 4 to 40 characters the program's keyboard can type");
    return std::nullopt;
  }
  // Both sides are optional, and no answer to the second question differs from any word, so it
  // ends here as well.
  if (ask(context, "The same word again: ") != word) {
    failed(context, "the two words differ; nothing changed");
    return std::nullopt;
  }
  return word;
}

int change(TeacherContext& context, bool set) {
  // Checked before any question, because both the current word and a new one need the hasher; the
  // functions called below use it without a check.
  if (!context.wordHasher) return failed(context, "this edition cannot keep a teacher's word");
  FileStore files(context.directory);
  // `read` is kept unchanged until the write, which takes it together with the new settings. The
  // questions in between can wait a long time, and a false result from the write is reported as a
  // change made meanwhile.
  const ClassSettings read = readClassSettings(files);
  ClassSettings settings = read;
  if (!set && settings.teacherWord.empty()) {
    context.out << "No teacher's word is set.\n";
    return kTeacherOk;
  }
  // The current word is needed for setting as well as for removing; only a class without one skips
  // the question.
  if (!settings.teacherWord.empty() && !currentWordGiven(context, settings.teacherWord))
    return kTeacherFailed;
  if (set) {
    const std::optional<std::string> word = newWord(context);
    if (!word) return kTeacherFailed;
    const std::optional<std::string> hash = context.wordHasher->hash(*word);
    if (!hash)
      return failed(context, "cannot make the word's hash: " + context.wordHasher->problem());
    settings.teacherWord = *hash;
  } else {
    settings.teacherWord.clear();
  }
  if (!writeClassSettings(files, read, settings)) return failed(context, kChangedMeanwhile);
  context.out << (set ? "The teacher's word is set: Make File, Delete File and Delete Report ask "
                        "for it.\n"
                      : "The teacher's word is removed: every menu key is open to all.\n");
  return kTeacherOk;
}

}  // namespace

int runTeacherWord(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  if (line.has("--help")) {
    context.out << kTeacherWordHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty()) return usage(context, line.problem());
  // A word typed as an operand would show on the screen and could stay in the shell's history, so
  // it is refused and not used.
  if (!line.operands().empty())
    return usage(context, "takes no operand (the word is asked for, never given here)");
  if (line.has("--set") && line.has("--clear")) return usage(context, "--set or --clear, not both");
  // Covers the status query as well as the change, so a Failure from the file store in either ends
  // with a message and a failed status.
  try {
    if (line.has("--set") || line.has("--clear")) return change(context, line.has("--set"));
    FileStore files(context.directory);
    context.out << (readClassSettings(files).teacherWord.empty()
                        ? "No teacher's word is set (klovix teacher-word --set sets one).\n"
                        : "A teacher's word is set: Make File, Delete File and Delete Report ask "
                          "for it.\n");
    return kTeacherOk;
  } catch (const Failure& failure) {
    return failed(context, "cannot change " + std::string(kClassSettingsName) + ": " +
                               std::string(errorName(failure.code)));
  }
}

}  // namespace klovix
