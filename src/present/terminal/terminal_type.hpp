#pragma once

#include <string>

namespace klovix {

// Whether terminfo knows the terminal type of $TERM and the terminal can
// place the cursor; if not, says why in `problem`. Asked before newterm,
// which keeps memory it cannot free when the type is unknown.
bool usableTerminalType(std::string& problem);

}  // namespace klovix
