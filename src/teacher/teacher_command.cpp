/*
 * Maps the first command-line word to a handler through one table, which both the name check and
 * the dispatch search, so they cannot disagree. The dispatcher strips the name, runs the handler,
 * then checks that its output arrived.
 */
#include "teacher/teacher_command.hpp"

#include <array>
#include <cstring>

#include "teacher/cli/descriptor_output.hpp"

namespace klovix {
namespace {

struct TeacherCommand {
  std::string_view name;
  int (*run)(std::span<const std::string_view>, TeacherContext&);
};

constexpr std::array<TeacherCommand, 8> kCommands = {{
    {"import", runImport},
    {"class", runClassOverview},
    {"student", runStudentChart},
    {"words", runWords},
    {"practice", runPractice},
    {"roster", runRoster},
    {"assign", runAssign},
    {"teacher-word", runTeacherWord},
}};

}  // namespace

bool isTeacherCommand(std::string_view firstArgument) {
  for (const TeacherCommand& command : kCommands) {
    if (command.name == firstArgument) return true;
  }
  return false;
}

int runTeacherCommand(std::span<const std::string_view> args, TeacherContext& context) {
  for (const TeacherCommand& command : kCommands) {
    // Empty args match no row: front() is not called on an empty span, and the usage error
    // follows.
    if (!args.empty() && command.name == args.front()) {
      const int status = command.run(args.subspan(1), context);
      // Output that did not arrive is a failure, whatever the command did.
      if (const int error = outputError(context.out); error != 0) {
        context.err << "klovix " << command.name
                    << ": cannot write standard output: " << std::strerror(error) << "\n";
        // Only success turns into 1; a command that returned 2 keeps its 2.
        return status == kTeacherOk ? kTeacherFailed : status;
      }
      return status;
    }
  }
  context.err << "klovix: unknown command (klovix --help lists the commands)\n";
  return kTeacherUsage;
}

}  // namespace klovix
