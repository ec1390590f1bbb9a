#pragma once

#include <cstdint>

#include "console/keys.hpp"

namespace klovix {

// The curses codes of the keys that terminfo knows only by extended names
// (Ctrl+arrows and the like); they are assigned when the terminal is opened.
// -1 where the terminal has no such key.
struct ExtendedKeyCodes {
  int ctrlLeft = -1;
  int ctrlRight = -1;
  int ctrlHome = -1;
  int ctrlEnd = -1;
};

enum class InputKind {
  Key,      // a key of the program's keyboard
  Refused,  // a character the code page lacks: answered with the bell
  Ignored,  // a terminal event or a key the program has no use for
};

struct DecodedInput {
  InputKind kind = InputKind::Ignored;
  Key key;
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

// A character read from the terminal (already decoded from the locale's
// multibyte form).
DecodedInput decodeCharacter(char32_t ch);

// A curses function-key code (KEY_LEFT, KEY_F(1), ...).
DecodedInput decodeKeyCode(int code, const ExtendedKeyCodes& extended);

}  // namespace klovix
