#pragma once

#include "shell/shell.hpp"

namespace klovix {

// The commands of menu keys 1 to 9.
const CommandTable& menuCommands();

}  // namespace klovix
