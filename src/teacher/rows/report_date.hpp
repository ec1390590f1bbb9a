#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klovix {

// A record's date, which the test writes as mm-dd-yyyy.
struct ReportDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The date of `text` when it is a real date in the form mm-dd-yyyy.
std::optional<ReportDate> parseReportDate(std::string_view text);

// yyyy-mm-dd, the form spreadsheets read the same in every locale.
std::string isoDate(const ReportDate& date);

// Days since 1970-01-01, for placing tests on a time axis.
long dayNumber(const ReportDate& date);

}  // namespace klovix
