#pragma once

#include <span>
#include <string_view>

#include "commands/teacher/teacher_context.hpp"

namespace klovix {

// Each takes the arguments after its own name and returns the exit status.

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

}  // namespace klovix
