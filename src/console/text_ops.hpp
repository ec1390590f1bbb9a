#pragma once

#include <string>
#include <string_view>

namespace klovix {

// Upper-cases the letters a to z only; every other byte stays as it is.
inline std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

}  // namespace klovix
