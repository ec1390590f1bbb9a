/*
 * Turns mm-dd-yyyy text into a checked date, and a date into yyyy-mm-dd text or a count of days.
 * Parsing tests the length and the dashes first, then the digits, then the calendar, so each step
 * can rely on the one before it. The formatting and counting functions take the date as it is and
 * do not check it again.
 */
#include "teacher/rows/report_date.hpp"

#include <cstdio>

namespace klovix {
namespace {

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

bool digitsAt(std::string_view text, std::size_t at, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<ReportDate> parseReportDate(std::string_view text) {
  if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
  ReportDate date;
  if (!digitsAt(text, 0, 2, date.month) || !digitsAt(text, 3, 2, date.day) ||
      !digitsAt(text, 6, 4, date.year)) {
    return std::nullopt;
  }
  // The month is tested first because daysIn indexes its table with month - 1. 02-29-2000 passes
  // and 02-29-1900 does not.
  if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > daysIn(date.year, date.month))
    return std::nullopt;
  return date;
}

std::string isoDate(const ReportDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
  return text;
}

long dayNumber(const ReportDate& date) {
  // The days-from-civil count of the proleptic Gregorian calendar.
  const int y = date.year - (date.month <= 2 ? 1 : 0);
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  // Counting the year from March puts the leap day last. 1970-01-01 has y 1969, era 4, yearOfEra
  // 369 and dayOfYear 306, which gives 584388 + 135080 - 719468 = 0.
  const long dayOfYear = (153L * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace klovix
