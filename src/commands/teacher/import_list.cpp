/*
 * Makes a word list file from a text file or standard input. runImport checks the command line and
 * the list name, reads the whole text, has wordLines sort it into words and refusals, and only
 * then touches the class directory. Refused lines are reported one by one on the error stream, and
 * the rest are written to a replacement file that takes the list's name only at the commit.
 * Problems with the command line or name give kTeacherUsage, later ones kTeacherFailed.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "classfiles/word_list_file.hpp"
#include "commands/teacher/command_line.hpp"
#include "commands/teacher/teacher_commands.hpp"
#include "commands/teacher/text_lines.hpp"
#include "console/failure.hpp"
#include "console/file_names.hpp"
#include "console/file_store.hpp"

namespace klovix {
namespace {

constexpr std::string_view kImportHelp =
    "Usage: klovix import [--strict] [--replace] TEXTFILE NAME\n"
    "\n"
    "Makes the word list NAME.FIL in the current directory from TEXTFILE (- for\n"
    "standard input): one word a line, UTF-8 or ASCII, blank lines and the blanks\n"
    "around a word ignored. Words are upper-cased as the program stores them. A\n"
    "line that cannot be a word (more than 34 characters, a double quote, a\n"
    "control character or one the program's character set lacks) is reported\n"
    "with its line number on standard error and left out.\n"
    "\n"
    "Options:\n"
    "  --strict   import nothing when any line is refused\n"
    "  --replace  replace an existing list of that name\n"
    "  --help     show this help and end\n"
    "\n"
    "Exit status: 0 when the list was written, 1 when nothing could be written,\n"
    "2 for a bad command line or list name.\n";

constexpr OptionSpec kOptions[] = {{"--strict"}, {"--replace"}, {"--help"}};

// The count with its noun: 1 gives "1 line", while 0 and 2 give "0 lines" and "2 lines".
std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// The whole text, or nothing with the reason in `problem`. Read with POSIX
// calls, so a directory or an unreadable device is a message, not an exception.
std::optional<std::string> readText(std::string_view path, std::string& problem) {
  const bool fromInput = path == "-";
  // Standard input is descriptor 0, which this function did not open and so does not close on any
  // path below.
  const int fd = fromInput ? 0 : ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char block[65536];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    // A signal arriving before any data makes read fail with EINTR. That is no error of the file,
    // so the read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = std::strerror(errno);
      if (!fromInput) ::close(fd);
      return std::nullopt;
    }
    // Zero bytes mean the end of the input. A short read does not, so the loop goes on until it
    // sees zero.
    if (n == 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  if (!fromInput) ::close(fd);
  return text;
}

// Tests for the list by opening it. Only FileNotFound counts as absent; other failures go on to
// the caller, which reports them instead of taking the name as free. File number 1 is closed again
// because runImport opens its replacement on the same number.
bool listExists(FileStore& files, const std::string& fileName) {
  try {
    files.openInput(1, fileName);
  } catch (const Failure& failure) {
    if (failure.code == ErrorCode::FileNotFound) return false;
    throw;
  }
  files.close(1);
  return true;
}

}  // namespace

int runImport(std::span<const std::string_view> args, TeacherContext& context) {
  const CommandLine line(args, kOptions);
  std::ostream& err = context.err;
  if (line.has("--help")) {
    context.out << kImportHelp;
    return kTeacherOk;
  }
  if (!line.problem().empty() || line.operands().size() != 2) {
    err << "klovix import: "
        << (line.problem().empty() ? "needs a TEXTFILE and a NAME" : line.problem())
        << " (klovix import --help)\n";
    return kTeacherUsage;
  }
  const std::string_view textPath = line.operands()[0];
  const std::string_view name = line.operands()[1];
  const std::string fileName = wordListFileName(upperCase(name));
  // A dot is looked for in the name as typed, because the name checked by storeName already has
  // its extension.
  if (name.find('.') != std::string_view::npos || !storeName(fileName, Wildcards::Refused)) {
    err << "klovix import: " << name
        << " is not a list name: 1 to 8 characters, none of . \" * + , / : ; < = > ? [ \\ ] |\n";
    return kTeacherUsage;
  }

  std::string problem;
  const std::optional<std::string> text = readText(textPath, problem);
  if (!text) {
    err << "klovix import: cannot read " << textPath << ": " << problem << "\n";
    return kTeacherFailed;
  }
  const std::vector<TextLine> lines = wordLines(*text);
  std::size_t refused = 0;
  for (const TextLine& l : lines) {
    if (l.refusal.empty()) continue;
    ++refused;
    err << textPath << ":" << l.lineNumber << ": " << l.refusal << "\n";
  }
  // Each line is either a word or a refusal, so with 12 lines and 2 refused, 10 words are left.
  const std::size_t words = lines.size() - refused;
  // This comes before the test for no words, so under --strict a text whose lines are all refused
  // gets the --strict message.
  if (refused > 0 && line.has("--strict")) {
    err << "klovix import: nothing imported, " << plural(refused, "line", "lines")
        << " refused (--strict)\n";
    return kTeacherFailed;
  }
  if (words == 0) {
    err << "klovix import: no words in " << textPath << ", no list made\n";
    return kTeacherFailed;
  }

  const Overwrite overwrite = line.has("--replace") ? Overwrite::Yes : Overwrite::No;
  // Shared by the early check and the commit, so both ways of finding the name in use give the
  // same message and status.
  const auto taken = [&] {
    err << "klovix import: " << fileName << " already exists (--replace replaces it)\n";
    return kTeacherFailed;
  };
  try {
    FileStore files(context.directory);
    // Checking first spares writing a list that cannot be kept. The commit is still given
    // `overwrite`, since a list of that name may appear in the meantime.
    if (overwrite == Overwrite::No && listExists(files, fileName)) return taken();
    files.openReplacement(1, fileName);
    for (const TextLine& l : lines) {
      if (l.refusal.empty()) writeWord(files, 1, l.word);
    }
    if (!files.commitReplacement(1, overwrite)) return taken();
  } catch (const Failure& failure) {
    err << "klovix import: cannot write " << fileName << ": " << errorName(failure.code) << "\n";
    return kTeacherFailed;
  }
  // Reached only after the commit succeeded, so the count reported is of words in a finished list.
  context.out << fileName << ": " << plural(words, "word", "words");
  if (refused > 0) context.out << " (" << plural(refused, "line", "lines") << " refused)";
  context.out << "\n";
  return kTeacherOk;
}

}  // namespace klovix
