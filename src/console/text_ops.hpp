#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/cp437.hpp"

namespace klovix {

// Upper-cases the letters a to z only; every other byte stays as it is.
// File names take this form, so the files on disk are found as ever.
inline std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

// A spelling word in capitals: a to z and the accented letters whose capital
// the code page holds (café gives CAFÉ). Words are written, shown and judged
// in this form, so the case of a letter never makes a word wrong.
inline std::string wordInCapitals(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(cp437Capital(static_cast<std::uint8_t>(c)));
  return result;
}

}  // namespace klovix
