#pragma once

#include <string>
#include <vector>

#include "teacher/rows/class_reports.hpp"

namespace klovix {

// The class overview as CSV (RFC 4180: CR LF line ends, fields with a comma,
// a double quote or a line end quoted, quotes doubled), UTF-8, with a header
// row. Dates are yyyy-mm-dd where the report's date is a real one, grades
// without the blank of a one-letter grade, the trend the scores with blanks
// between them. No text cell can run as a formula (see csvText); numbers
// stay plain numbers. With an `assignedList`, a last column "took LIST"
// says yes or no for each student.
std::string classCsv(const std::vector<ClassRow>& rows, const std::string& assignedList = {});

// One field as CSV writes it.
std::string csvField(const std::string& text);

// A text field: as csvField, but one that begins with = + - @, a tab or a
// carriage return, which spreadsheets would take for a formula, is quoted
// with an apostrophe in front ("'=SUM(A1)"), the form they show as text.
std::string csvText(const std::string& text);

}  // namespace klovix
