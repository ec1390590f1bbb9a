#pragma once

#include <span>
#include <string_view>

#include "teacher/cli/teacher_context.hpp"

namespace klovix {

// True when the program's first argument names one of the teacher's
// commands (import, class, student, words, practice, roster, assign, teacher-word) rather than an
// option of the full screen.
bool isTeacherCommand(std::string_view firstArgument);

// Runs the teacher's command named by args[0] with the rest of `args`;
// returns the exit status: 0 done, 1 failed, 2 a bad command line.
int runTeacherCommand(std::span<const std::string_view> args, TeacherContext& context);

// The commands themselves (teacher/commands/). Each takes the arguments after
// its own name and returns the exit status.

// klovix import: a word list from a text file.
int runImport(std::span<const std::string_view> args, TeacherContext& context);
// klovix class: every report of the class as one table.
int runClassOverview(std::span<const std::string_view> args, TeacherContext& context);
// klovix student: one student's tests and their chart.
int runStudentChart(std::span<const std::string_view> args, TeacherContext& context);
// klovix words: whether the class keeps the words its students miss.
int runWords(std::span<const std::string_view> args, TeacherContext& context);
// klovix practice: a word list of the words one student missed.
int runPractice(std::span<const std::string_view> args, TeacherContext& context);
// klovix roster: the students of a class list enrolled, and offered by name.
int runRoster(std::span<const std::string_view> args, TeacherContext& context);
// klovix assign: this week's list of the class.
int runAssign(std::span<const std::string_view> args, TeacherContext& context);
// klovix teacher-word: the word that keeps menu keys 1, 4 and 9 the teacher's.
int runTeacherWord(std::span<const std::string_view> args, TeacherContext& context);

}  // namespace klovix
