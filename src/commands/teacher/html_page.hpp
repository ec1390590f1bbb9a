#pragma once

#include <string>
#include <vector>

#include "commands/teacher/class_reports.hpp"

namespace klovix {

// A self-contained page (no network, no script) of the class overview: the
// table, then each student's chart. Well-formed as XML as well as HTML, and
// laid out to print on A4 and Letter. `wordsSection`, when given, goes after
// the table.
std::string classPage(const std::vector<StudentReport>& reports,
                      const std::string& wordsSection = {});

// The page of one student: the report's table as List Report shows it, and
// the chart. `wordsSection`, when given, goes under the table.
std::string studentPage(const StudentReport& report, const std::string& wordsSection = {});

// A page of the class's hardest words alone, from their section.
std::string wordsPage(const std::string& wordsSection);

}  // namespace klovix
