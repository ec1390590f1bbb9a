#pragma once

#include "shell/shell.hpp"

namespace klovix {

// The commands of menu keys 1 to 9.
CommandTable menuCommands();

}  // namespace klovix
