#include "console/number_form.hpp"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace klovix {
namespace {

// Digits of |value| without sign: whole numbers as plain digits, others in
// up to seven significant digits with no leading zero before the point.
std::string magnitudeDigits(float value) {
  const double mag = std::fabs(static_cast<double>(value));
  char buf[64];
  if (mag == std::floor(mag) && mag < 1e16) {
    std::snprintf(buf, sizeof buf, "%.0f", mag);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.7G", mag);
  std::string text = buf;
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
    // A bare "E" with no digits still belongs to the number, like "1E".
    i = expDigits > 0 ? j : i + 1;
  }
  return i - pos;
}

double toDouble(std::string_view number) {
  // Whole numbers, which is all the program's files hold, need no strtod.
  const bool negative = !number.empty() && number[0] == '-';
  const std::string_view digits =
      number.substr(!number.empty() && (number[0] == '-' || number[0] == '+'));
  if (!digits.empty() && digits.size() <= 15 &&
      digits.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return negative ? -static_cast<double>(value) : static_cast<double>(value);
  }
  std::string copy(number);
  for (char& c : copy) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  if (!copy.empty() && (copy.back() == 'E' || copy.back() == 'e')) copy.pop_back();
  return std::strtod(copy.c_str(), nullptr);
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
