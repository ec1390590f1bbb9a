#include "console/number_form.hpp"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace klovix {
namespace {

// Digits of |value| without sign: whole numbers as plain digits, others in
// up to seven significant digits with no leading zero before the point.
std::string magnitudeDigits(float value) {
  const double mag = std::fabs(static_cast<double>(value));
  // to_chars, unlike printf, writes a point whatever the locale.
  char buf[64];
  if (mag == std::floor(mag) && mag < 1e16) {
    const auto end = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::fixed, 0).ptr;
    return std::string(buf, end);
  }
  const auto end = std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::general, 7).ptr;
  std::string text(buf, end);
  for (char& c : text) {
    if (c == 'e') c = 'E';
  }
  const auto exp = text.find('E');
  std::string mantissa = text.substr(0, exp);
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  if (mantissa.rfind("0.", 0) == 0) mantissa.erase(0, 1);
  return exp == std::string::npos ? mantissa : mantissa + text.substr(exp);
}

bool isBlank(char c) { return c == ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Scans a number from text[pos]; returns the characters it used (0: none).
std::size_t scanNumber(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < text.size() && isDigit(text[j])) ++j, ++expDigits;
    // An exponent letter without digits is no part of the number: "1E" is
    // the number 1 and a letter after it.
    if (expDigits > 0) i = j;
  }
  return i - pos;
}

// Whether a number out of the range of a double is out of it at the small
// end: the place of its first significant digit plus its exponent is below 1.
bool tooSmall(std::string_view number) {
  const std::size_t expAt = number.find_first_of("Ee");
  const std::string_view mantissa = number.substr(0, expAt);
  long exponent = 0;
  if (expAt != std::string_view::npos) {
    std::string_view exp = number.substr(expAt + 1);
    const bool negative = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.remove_prefix(1);
    // Exponents beyond any double's are capped; only the sign matters then.
    for (char c : exp) exponent = std::min(exponent * 10 + (c - '0'), 100000L);
    if (negative) exponent = -exponent;
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return true;
  const long place =
      first < point ? static_cast<long>(point - first) : -static_cast<long>(first - point - 1);
  return place + exponent < 1;
}

double toDouble(std::string_view number) {
  // Whole numbers, which is all the program's files hold, need no strtod.
  const bool negative = !number.empty() && number[0] == '-';
  const std::string_view digits =
      number.substr(!number.empty() && (number[0] == '-' || number[0] == '+'));
  if (!digits.empty() && digits.size() <= 15 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    std::int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return negative ? -static_cast<double>(value) : static_cast<double>(value);
  }
  // from_chars reads the same in every locale, where strtod would take a
  // decimal comma under a German one; it knows neither "+" nor "D".
  std::string copy(digits);
  for (char& c : copy) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  double value = 0;
  const auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
  if (error == std::errc::result_out_of_range) {
    value = tooSmall(copy) ? 0.0 : HUGE_VAL;
  }
  (void)end;
  return negative ? -value : value;
}

}  // namespace

std::string screenForm(float value) {
  return (value < 0 ? "-" : " ") + magnitudeDigits(value) + " ";
}

std::string writeForm(float value) { return (value < 0 ? "-" : "") + magnitudeDigits(value); }

NumberParse parseNumberLine(std::string_view line) {
  std::size_t pos = 0;
  while (pos < line.size() && isBlank(line[pos])) ++pos;
  if (pos == line.size()) return {NumberStatus::Ok, 0.0f};
  const std::size_t used = scanNumber(line, pos);
  if (used == 0) return {NumberStatus::Invalid, 0.0f};
  std::size_t end = pos + used;
  while (end < line.size() && isBlank(line[end])) ++end;
  if (end != line.size()) return {NumberStatus::Invalid, 0.0f};
  const double value = toDouble(line.substr(pos, used));
  if (std::fabs(value) > FLT_MAX) return {NumberStatus::Overflow, 0.0f};
  return {NumberStatus::Ok, static_cast<float>(value)};
}

float leadingNumber(std::string_view text, std::size_t* used) {
  std::size_t pos = 0;
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  const std::size_t n = scanNumber(text, pos);
  if (used) *used = n == 0 ? 0 : pos + n;
  if (n == 0) return 0.0f;
  const double value = toDouble(text.substr(pos, n));
  if (std::fabs(value) > FLT_MAX) return value < 0 ? -FLT_MAX : FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace klovix
