#pragma once

#include <string>
#include <vector>

#include "commands/teacher/class_reports.hpp"

namespace klovix {

// A self-contained page (no network, no script) of the class overview: the
// table, then each student's chart. Well-formed as XML as well as HTML, and
// laid out to print on A4 and Letter.
std::string classPage(const std::vector<StudentReport>& reports);

// The page of one student: the report's table as List Report shows it, and
// the chart.
std::string studentPage(const StudentReport& report);

}  // namespace klovix
