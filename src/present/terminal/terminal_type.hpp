#pragma once

#include <string>

namespace klovix {

// Whether terminfo knows the terminal type of $TERM; if not, says why in
// `problem`. Asked before newterm, which keeps memory it cannot free when the
// type is unknown.
bool knownTerminalType(std::string& problem);

}  // namespace klovix
