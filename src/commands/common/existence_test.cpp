/*
 * Tests for a name by opening it as file number 1 and closing it at once, so that number must be
 * free.
 */
#include "commands/common/existence_test.hpp"

#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {

bool nameIsTaken(Shell& shell, TrapId trap, const std::string& fileName) {
  FileStore& files = shell.console().files();
  shell.armTrap(trap);
  try {
    files.openInput(1, fileName);
  } catch (const Failure& failure) {
    if (!shell.goesOnLater(failure)) throw;
    return false;
  }
  files.close(1);
  return true;
}

}  // namespace klovix
