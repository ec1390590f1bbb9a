/*
 * Streams one report through a callback that latches on the first matching test, keeping no
 * records.
 */
#include "teacher/rows/assigned_list.hpp"

#include <optional>

#include "teacher/rows/class_reports.hpp"
#include "teacher/rows/report_date.hpp"

namespace klovix {

bool tookAssignedList(FileStore& files, const std::string& fileName, const std::string& list,
                      const std::string& since) {
  const std::optional<ReportDate> from = parseReportDate(since);
  bool took = false;
  readStudentReport(files, fileName, 0, [&](const ReportRecord& record) {
    // Once true, the answer must stay: a later test with an unreadable date would otherwise reset
    // it.
    if (took || record.wordListFile != list) return;
    const std::optional<ReportDate> date = parseReportDate(record.date);
    took = !from || (date && dayNumber(*date) >= dayNumber(*from));
  });
  return took;
}

}  // namespace klovix
