#pragma once

#include <span>
#include <string_view>

#include "commands/teacher/teacher_context.hpp"

namespace klovix {

// True when the program's first argument names one of the teacher's
// commands (import, class, student) rather than an option of the full screen.
bool isTeacherCommand(std::string_view firstArgument);

// Runs the teacher's command named by args[0] with the rest of `args`;
// returns the exit status: 0 done, 1 failed, 2 a bad command line.
int runTeacherCommand(std::span<const std::string_view> args, TeacherContext& context);

}  // namespace klovix
