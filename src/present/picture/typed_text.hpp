#pragma once

#include <vector>

#include "console/keys.hpp"

namespace klovix {

// Appends the characters of a piece of typed text (UTF-8, as a text-input
// event brings it) as code-page-437 keys. Returns how many characters were
// refused: those the code page has no glyph for, and those whose glyph sits
// on a control code, which the program would take for that control key.
int appendTypedText(const char* utf8, std::vector<Key>& keys);

}  // namespace klovix
