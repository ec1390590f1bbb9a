#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "teacher/rows/class_reports.hpp"

namespace klovix {

// A self-contained page (no network, no script) of the class overview: the
// table, then each student's chart of the tests its entry kept, written as
// it goes. Well-formed as XML as well as HTML, and laid out to print on A4
// and Letter. `wordsSection`, when given, goes after the table.
void writeClassPage(std::ostream& out, const std::vector<ClassEntry>& entries,
                    const std::string& wordsSection = {});

// The page of one student: the report's table as List Report shows it, and
// the chart, of the tests the report kept; a note says how many came before.
// `wordsSection`, when given, goes under the table.
void writeStudentPage(std::ostream& out, const StudentReport& report,
                      const std::string& wordsSection = {});

// A page of the class's hardest words alone, from their section.
void writeWordsPage(std::ostream& out, const std::string& wordsSection);

// "The first 12 tests are left out; the last 500 are shown."
std::string leftOutNote(const StudentReport& report);

}  // namespace klovix
