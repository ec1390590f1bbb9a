#pragma once

#include "console/console.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"

namespace klovix::testing {

// A console on the headless backend, for tests that drive it directly.
struct HeadlessConsole {
  HeadlessDisplay display;
  HeadlessPrinterPort printer;
  HeadlessSpeaker speaker;
  Console console{{display, display, speaker, BeepVia::TerminalBell, printer, "."}};

  std::string row(int r) const { return console.textScreen().rowText(r); }
  // The row's text from column `col` on, `length` characters.
  std::string at(int r, int col, std::size_t length) const {
    return row(r).substr(col - 1, length);
  }
};

}  // namespace klovix::testing
