#include <cstdio>
#include <memory>
#include <string>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "present/terminal/system_clock.hpp"
#include "present/terminal/terminal_display.hpp"
#include "shell/title_screen.hpp"

int main() {
  std::string problem;
  std::unique_ptr<klovix::TerminalDisplay> display = klovix::TerminalDisplay::open(problem);
  if (!display) {
    std::fprintf(stderr, "klovix: %s\n", problem.c_str());
    return 2;
  }
  klovix::SystemClock clock;
  try {
    klovix::Console console(*display, clock);
    klovix::showTitleScreen(console);
  } catch (const klovix::ProgramEnd& end) {
    return end.exitStatus;
  } catch (...) {
    // Give the terminal back before the report of what went wrong.
    display.reset();
    throw;
  }
  return 0;
}
