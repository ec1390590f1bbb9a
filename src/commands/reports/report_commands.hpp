#pragma once

namespace klovix {

class Shell;

// Menu key 5: enrol a student by creating an empty report.
void reportLog(Shell& shell);
// Menu key 7: show a student's report as a table, sixteen rows a page.
void listReport(Shell& shell);
// Menu key 8: print a student's report.
void printReport(Shell& shell);
// Menu key 9: delete a student's report.
void deleteReport(Shell& shell);

}  // namespace klovix
