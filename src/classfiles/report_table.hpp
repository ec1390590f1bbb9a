#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "classfiles/report_file.hpp"

namespace klovix {

// The column header of a student's report table, 72 characters.
inline constexpr std::string_view kReportColumnHeader =
    "         DATE    GRADE   SCORE   WORDS   CORRECT   TRIES   WRONG    FILE";

// The print items of one row of the table, numbered from 1. The first two are
// the row number (the first empty from row 10 on), the rest the record's
// fields with the blanks between them; printed one after another they give
// the row.
std::vector<std::string> reportRowItems(float rowNumber, const ReportRecord& record);

}  // namespace klovix
