#include "commands/teacher/text_charset.hpp"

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

std::string trendBars(const std::vector<float>& scores, TextCharset charset) {
  static constexpr std::string_view kBlocks[] = {"▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"};
  static constexpr std::string_view kAscii = "_.-~=+*#";
  std::string bars;
  for (const float score : scores) {
    // Eight levels of 7 points from 51 up, where the grades lie: 93 to 100 is
    // the top bar, and everything up to 50 the lowest.
    int level = static_cast<int>(std::floor((score - 44) / 7));
    level = level < 0 ? 0 : level > 7 ? 7 : level;
    if (charset == TextCharset::Utf8) {
      bars += kBlocks[level];
    } else {
      bars += kAscii[static_cast<std::size_t>(level)];
    }
  }
  return bars;
}

}  // namespace klovix
