#include "present/terminal/colour_map.hpp"

#include <array>

namespace klovix {
namespace {

// The text palette counts blue as 1 and red as 4; the terminal's ANSI order
// has them the other way round (and swaps cyan and brown likewise).
constexpr std::array<int, 8> kAnsiOf = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

TerminalColour terminalColour(std::uint8_t fg, std::uint8_t bg, int terminalColours) {
  TerminalColour out;
  out.blink = (fg & 16) != 0;
  const bool bright = (fg & 8) != 0;
  const int fgAnsi = kAnsiOf[fg & 7];
  out.bg = kAnsiOf[bg & 7];
  if (terminalColours >= 16) {
    out.fg = bright ? fgAnsi + 8 : fgAnsi;
  } else {
    out.fg = fgAnsi;
    out.bold = bright;
  }
  if (terminalColours < 8) {
    out.reverse = (bg & 7) != 0;
  }
  return out;
}

}  // namespace klovix
