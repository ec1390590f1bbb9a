/*
 * Turns the command line of the full screen into a ProgramOptions value and holds the texts for
 * starts that end at once. The reader goes through the arguments from left to right and either
 * collects choices or returns early with an action other than Run. Such an action is then meant
 * for endWithoutRunning(), which prints the text it calls for, if any, and gives the exit status.
 * The help also describes the teacher's commands, but the reader here does not know their words
 * and refuses them like any unknown argument.
 */
#include "startup/program_options.hpp"

#include <cstdio>
#include <string>

namespace klovix {

namespace {

// One literal joined from many, so each line needs its own \n. The text repeats facts kept
// elsewhere, such as status 2 for a window that does not open and the three speech modes; a change
// to one of those has to be made here too.
constexpr std::string_view kHelp =
    "Usage: klovix [--terminal | --window] [--speech=MODE]\n"
    "       klovix import [--strict] [--replace] TEXTFILE NAME\n"
    "       klovix class [--words] [--csv | --html FILE [--open] | --print]\n"
    "       klovix student NAME [--html FILE [--open]]\n"
    "       klovix words [--keep | --stop]\n"
    "       klovix practice [--tests N] [--replace] NAME LIST\n"
    "       klovix roster [--dry-run] CLASSFILE | --on | --off\n"
    "       klovix assign LIST | --none\n"
    "       klovix teacher-word [--set | --clear]\n"
    "\n"
    "A spelling drill: word lists, tests and student reports, kept in the\n"
    "current directory.\n"
    "\n"
    "Commands for the teacher, on the same files (each takes --help):\n"
    "  import   make the word list NAME.FIL from a text file, one word a line\n"
    "  class    the whole class at a glance: every report as one table, as CSV,\n"
    "           as a page with charts, or printed\n"
    "  student  one student's tests and a chart of the scores\n"
    "  words    keep the words students miss (off until turned on)\n"
    "  practice make the word list LIST.FIL of the words a student missed\n"
    "  roster   enrol the students of a class list or a school's CSV; the Test\n"
    "           then offers their names to choose from\n"
    "  assign   make LIST.FIL this week's list, ready at the Test's list question\n"
    "  teacher-word  the word that Make File, Delete File and Delete Report ask\n"
    "           for\n"
    "\n"
    "Options:\n"
    "  --terminal     show the program in this terminal\n"
    "  --window       show the program in a window of its own (F11 or\n"
    "                 Alt+Enter switches to the full screen and back)\n"
    "  --speech=MODE  off, say or dictation; overrides KLOVIX_SPEECH\n"
    "  --help         show this help and end\n"
    "  --version      show the version and end\n"
    "\n"
    "Accented letters are typed in a test as the keyboard layout types them:\n"
    "a dead key, AltGr or the Compose key on a computer, in the terminal and in\n"
    "the window alike; on a tablet or phone, hold the letter down and choose.\n"
    "\n"
    "Settings (environment variables):\n"
    "  KLOVIX_DISPLAY     auto (the default): a window in a graphical session,\n"
    "                     else the terminal; terminal; window (ends with\n"
    "                     status 2 when no window opens). The options\n"
    "                     override it.\n"
    "  KLOVIX_SOUND       auto (the default): the sound card, silent without\n"
    "                     one; none: silent; wav:PATH: all sound into the WAV\n"
    "                     file PATH.\n"
    "  KLOVIX_PRINTER     unset or empty: the default CUPS printer; cups:NAME:\n"
    "                     the CUPS queue NAME; file:PATH: appended to the file\n"
    "                     or device PATH.\n"
    "  KLOVIX_TIME_SCALE  multiplies every pause of the program (default 1;\n"
    "                     0 makes every pause instant).\n"
    "  KLOVIX_SPEECH      off (the default); say: the test says each word as\n"
    "                     it is shown, and spells a word answered wrongly;\n"
    "                     dictation: the word is said instead of shown. F2 on\n"
    "                     the answer line says the word again.\n"
    "  KLOVIX_VOICE       the voice of the speech engine (default en; e.g.\n"
    "                     en-us, de, fr).\n"
    "  KLOVIX_SPEECH_RATE words a minute, 80 to 450 (default 140).\n";

// The equals sign belongs to the prefix: a bare "--speech" does not match and ends as an unknown
// option, while "--speech=" matches with an empty mode name.
constexpr std::string_view kSpeechOption = "--speech=";

// Carries its own line break, since endWithoutRunning() writes the text exactly as it stands.
constexpr std::string_view kVersion = "klovix 1.0\n";

}  // namespace

// The first argument that settles the action wins: "--help --bogus" shows the help, "--bogus
// --help" is a bad option. Choices read before it are dropped, so "--window --help" returns no
// presentation.
ProgramOptions readProgramOptions(std::span<const std::string_view> args, Warnings& warnings) {
  ProgramOptions options;
  for (const std::string_view arg : args) {
    if (arg == "--help") return {StartAction::ShowHelp, {}, {}};
    if (arg == "--version") return {StartAction::ShowVersion, {}, {}};
    if (arg.starts_with(kSpeechOption)) {
      // The prefix is 9 characters long, so "--speech=say" leaves "say" to look up. A later
      // --speech replaces an earlier one, but each must name a known mode, as a bad one ends the
      // reading here.
      options.speech = speechModeNamed(arg.substr(kSpeechOption.size()));
      if (!options.speech) {
        warnings.add("unknown speech mode in " + std::string(arg) + " (off, say or dictation)");
        return {StartAction::BadOption, {}, {}};
      }
    } else if (arg == "--terminal") {
      // Overwrites an earlier choice, so "--window --terminal" opens the terminal and is no error.
      options.presentation = Presentation::Terminal;
    } else if (arg == "--window") {
      options.presentation = Presentation::Window;
    } else {
      warnings.add("unknown option " + std::string(arg) + " (klovix --help lists the options)");
      return {StartAction::BadOption, {}, {}};
    }
  }
  return options;
}

std::string_view helpText() { return kHelp; }

std::string_view versionText() { return kVersion; }

// Must not be called with Run: whatever is neither BadOption nor ShowHelp prints the version. A
// bad option prints nothing here, because the reader has already put the reason in the warnings.
int endWithoutRunning(StartAction action) {
  if (action == StartAction::BadOption) return kBadOptionStatus;
  const std::string_view text = action == StartAction::ShowHelp ? helpText() : versionText();
  // Written by length, as a string_view promises no closing null character.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

}  // namespace klovix
