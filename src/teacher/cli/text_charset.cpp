#include "teacher/cli/text_charset.hpp"

#include <algorithm>
#include <cmath>

namespace klovix {

TextCharset charsetFor(const OutputStyle& style) {
  return style.glyphs == OutputStyle::Glyphs::Unicode ? TextCharset::Utf8 : TextCharset::Ascii;
}

std::string inCharset(std::string_view bytes, TextCharset charset) {
  switch (charset) {
    case TextCharset::Utf8: return utf8FromConsole(bytes);
    case TextCharset::Ascii: return shownText(bytes, OutputStyle::Glyphs::Ascii);
    case TextCharset::CodePage: break;
  }
  return std::string(bytes);
}

namespace {

// A score as a number in 0 to 100; whatever a hand-edited file holds.
double clampedScore(float score) {
  const double value = score;
  return value >= 0 ? std::min(value, 100.0) : 0.0;
}

std::string barsAtLevels(const std::vector<int>& levels, TextCharset charset) {
  static constexpr std::string_view kBlocks[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  static constexpr std::string_view kAscii = "_.-~=+*#";
  std::string bars;
  for (const int level : levels) {
    if (charset == TextCharset::Utf8) {
      bars += kBlocks[level];
    } else {
      bars += kAscii[static_cast<std::size_t>(level)];
    }
  }
  return bars;
}

}  // namespace

std::string trendBars(const std::vector<float>& scores, TextCharset charset) {
  std::vector<int> levels;
  for (const float score : scores) {
    // Eight levels of 7 points from 51 up, where the grades lie: 93 to 100 is
    // the top bar, and everything up to 50 the lowest.
    const int level = static_cast<int>(std::floor((clampedScore(score) - 44) / 7));
    levels.push_back(std::clamp(level, 0, 7));
  }
  return barsAtLevels(levels, charset);
}

std::string trendBarsInOwnRange(const std::vector<float>& scores, TextCharset charset) {
  double low = 100, high = 0;
  for (const float score : scores) {
    low = std::min(low, clampedScore(score));
    high = std::max(high, clampedScore(score));
  }
  // Scores close together are drawn on the grade scale, F at the bottom and
  // A+ at the top, so that a steady 99 does not look like a fall from 100.
  if (high - low < kOwnRangeMinimum) {
    low = kGradeScaleLow;
    high = 100;
  }
  std::vector<int> levels;
  for (const float score : scores) {
    const double above = clampedScore(score) - low;
    levels.push_back(std::clamp(static_cast<int>(std::lround(above / (high - low) * 7)), 0, 7));
  }
  return barsAtLevels(levels, charset);
}

}  // namespace klovix
