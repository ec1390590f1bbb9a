#pragma once

#include <string>

#include "shell/traps.hpp"

namespace klovix {

class Shell;

// Arms `trap` and opens `fileName` for reading. True when it opened (the name
// is taken); false when the trap goes on at a later step, which for a new
// name is file not found. Any other failure goes on through the trap table.
bool nameIsTaken(Shell& shell, TrapId trap, const std::string& fileName);

}  // namespace klovix
