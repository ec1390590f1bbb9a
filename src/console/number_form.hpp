#pragma once

#include <string>
#include <string_view>

namespace klovix {

// Numbers are single precision throughout the program, as the stored files
// and the counters of the test expect.

// Screen form: a sign position (blank or "-"), the digits, one blank. 5 -> " 5 ".
std::string screenForm(float value);

// Write form, used in files: the digits, "-" before them when negative. 12 -> "12".
std::string writeForm(float value);

enum class NumberStatus { Ok, Invalid, Overflow };

struct NumberParse {
  NumberStatus status = NumberStatus::Invalid;
  float value = 0;
};

// Reads a whole line typed for a number: blanks, an optional sign, digits with
// an optional point, an optional exponent (E or D), blanks. An empty or blank
// line gives 0; anything else is Invalid, and a value beyond single precision
// is Overflow.
NumberParse parseNumberLine(std::string_view line);

// Reads the number at the start of a text, ignoring whatever follows; a text
// that does not begin with a number gives 0. Leading blanks are skipped.
// `used` receives how many characters formed the number (0 if none).
float leadingNumber(std::string_view text, std::size_t* used = nullptr);

}  // namespace klovix
