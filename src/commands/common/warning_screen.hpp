#pragma once

#include <string_view>

namespace klovix {

class Console;

// What a warning screen names: the kind of file in its two spellings and the
// menu key that deletes one.
struct TakenName {
  std::string_view kind;       // "File" or "Report"
  std::string_view noun;       // "file" or "report"
  std::string_view deleteKey;  // the menu key that deletes one
};

inline constexpr TakenName kTakenWordList{"File", "file", "4"};
inline constexpr TakenName kTakenReport{"Report", "report", "9"};

// The "W  A  R  N  I  N  G" screen for a name that is taken: a beep, the
// screen, and a key. Nothing is changed.
void warningScreen(Console& console, const TakenName& taken, std::string_view fileName);

}  // namespace klovix
