#pragma once

#include <string>
#include <vector>

#include "present/terminal/key_decoder.hpp"

namespace klovix {

// The key strings of the terminfo entry in use (curses' current terminal)
// that begin with Escape, each with the key it stands for.
std::vector<KeySequence> terminfoKeySequences();

// The same for the entry of terminal type `term`, read without opening a
// terminal; empty when the type is unknown.
std::vector<KeySequence> terminfoKeySequencesFor(const std::string& term);

}  // namespace klovix
