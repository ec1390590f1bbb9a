#include "present/terminal/terminal_type.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace klovix {

bool knownTerminalType(std::string& problem) {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) == OK) {
    del_curterm(cur_term);
    return true;
  }
  const char* term = std::getenv("TERM");
  problem = status == -1 ? std::string("cannot find the terminfo database")
                         : std::string("unknown terminal type \"") + (term ? term : "") + "\"";
  return false;
}

}  // namespace klovix
