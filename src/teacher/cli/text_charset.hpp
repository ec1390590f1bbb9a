#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "teacher/cli/output_style.hpp"

namespace klovix {

// What the bytes of a table are turned into: UTF-8 for a terminal or file in
// a UTF-8 locale, ASCII for any other, and the code page itself for the
// printer, which prints the class's bytes as the menu's printouts do.
enum class TextCharset { Utf8, Ascii, CodePage };

TextCharset charsetFor(const OutputStyle& style);

// Console bytes in the charset.
std::string inCharset(std::string_view bytes, TextCharset charset);

// The trend of scores 0 to 100 as one character each: the eight block
// heights in UTF-8, else eight ASCII characters of rising weight.
// Scores outside 0 to 100 are drawn at the nearer end.
std::string trendBars(const std::vector<float>& scores, TextCharset charset);

// The same bars spanning the scores' own range, lowest to highest, so that
// 76 and 83 look different; scores less than kOwnRangeMinimum apart are drawn
// on the grade scale from kGradeScaleLow (the top of F) to 100.
std::string trendBarsInOwnRange(const std::vector<float>& scores, TextCharset charset);
inline constexpr double kOwnRangeMinimum = 10;
inline constexpr double kGradeScaleLow = 64;

}  // namespace klovix
