#pragma once

#include <cstdint>

namespace klovix {

// How one cell's colours look on a terminal: curses colour numbers (the ANSI
// order, 8-15 bright) and the attributes that complete them.
struct TerminalColour {
  int fg = 7;
  int bg = 0;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const TerminalColour&, const TerminalColour&) = default;
};

// Maps a text-palette foreground (0-31, 16-31 blinking) and background (0-7)
// to a terminal with `terminalColours` colours. A terminal with fewer than 16
// shows bright as bold; one without colours shows a coloured background as
// reverse video.
TerminalColour terminalColour(std::uint8_t fg, std::uint8_t bg, int terminalColours);

}  // namespace klovix
