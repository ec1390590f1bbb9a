/*
 * Turns one report record into the print items of a table row.
 */
#include "classfiles/report_table.hpp"

#include "console/number_form.hpp"

namespace klovix {

// A score of 95 gets four blanks before it and 100 gets three, so the third digit does not shift
// the later columns.
std::vector<std::string> reportRowItems(float rowNumber, const ReportRecord& r) {
  return {
      rowNumber <= 9 ? " " : "",
      screenForm(rowNumber),
      ") ",
      r.date,
      "   ",
      r.grade,
      r.score < 100 ? "    " : "   ",
      screenForm(r.score),
      "%   ",
      screenForm(r.words),
      "     ",
      screenForm(r.correct),
      "      ",
      screenForm(r.tries),
      "    ",
      screenForm(r.wrong),
      "  ",
      r.wordListFile,
  };
}

}  // namespace klovix
