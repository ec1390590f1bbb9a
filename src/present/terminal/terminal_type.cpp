#include "present/terminal/terminal_type.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace klovix {
namespace {

bool canPlaceCursor() {
  char name[] = "cup";
  const char* cup = tigetstr(name);
  return cup != nullptr && reinterpret_cast<std::intptr_t>(cup) != -1 && *cup != '\0';
}

}  // namespace

bool usableTerminalType(std::string& problem) {
  const char* term = std::getenv("TERM");
  const std::string type = term ? term : "";
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) {
    problem = status == -1 ? std::string("cannot find the terminfo database")
                           : "unknown terminal type \"" + type + "\"";
    return false;
  }
  // A terminal that cannot place the cursor (dumb, a printing terminal)
  // would show the screens as one garbled line.
  const bool usable = canPlaceCursor();
  del_curterm(cur_term);
  if (!usable) problem = "terminal type \"" + type + "\" cannot place the cursor";
  return usable;
}

}  // namespace klovix
