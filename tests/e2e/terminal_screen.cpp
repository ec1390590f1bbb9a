/*
 * Turns the text tmux prints for a pane into a grid of cells that tests query by position. Parsing
 * is one pass with a single pen: escape sequences change the pen, a newline moves to the next row,
 * and any other character is stored with a copy of the pen. Cells keep the terminal's own colour
 * numbers, and the palette numbers are worked out only when asked for. Text and colour queries
 * reach the cells through a bounds-checked lookup, so a position off the screen yields empty text
 * and colour -1.
 */
#include "terminal_screen.hpp"

#include <array>
#include <cstddef>

namespace klovix::e2e {
namespace {

// The terminal's ANSI order and the text palette differ by swapping the
// blue and red bits; the same table maps either way.
constexpr std::array<int, 8> kPaletteOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

// A missing number counts as 0 and the last one is pushed after the loop, so an empty string gives
// {0} and ESC[m resets the pen. Colons split like semicolons: "48:5:4" gives {48, 5, 4}.
std::vector<int> sgrParameters(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';' || c == ':') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

// Applies the extended colour that starts at p[i] (38 or 48); returns the
// index of its last parameter.
std::size_t extendedColour(const std::vector<int>& p, std::size_t i, int& colour) {
  if (i + 2 < p.size() && p[i + 1] == 5) {
    colour = p[i + 2];
    return i + 2;
  }
  if (i + 4 < p.size() && p[i + 1] == 2) {
    colour = -2;
    return i + 4;
  }
  // A form that is cut short or unknown ends the caller's loop, so its leftover numbers are not
  // taken for codes of their own.
  return p.size();
}

void applySgr(std::string_view params, TerminalCell& pen) {
  const std::vector<int> p = sgrParameters(params);
  for (std::size_t i = 0; i < p.size(); ++i) {
    const int code = p[i];
    if (code == 0) {
      pen = TerminalCell{};
    } else if (code == 1) {
      pen.bold = true;
    } else if (code == 5 || code == 6) {
      pen.blink = true;
    } else if (code == 7) {
      pen.reverse = true;
    } else if (code == 22) {
      pen.bold = false;
    } else if (code == 25) {
      pen.blink = false;
    } else if (code == 27) {
      pen.reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen.fg = code - 30;
    } else if (code == 38) {
      i = extendedColour(p, i, pen.fg);
    } else if (code == 39) {
      pen.fg = -1;
    } else if (code >= 40 && code <= 47) {
      pen.bg = code - 40;
    } else if (code == 48) {
      i = extendedColour(p, i, pen.bg);
    } else if (code == 49) {
      pen.bg = -1;
    } else if (code >= 90 && code <= 97) {
      pen.fg = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      pen.bg = code - 100 + 8;
    }
  }
}

// Judges by the lead byte alone: 0xE2 gives 3. A stray continuation byte (0x80-0xBF) counts as one
// character, so parsing still moves forward.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Skips the escape sequence at s[i] (an ESC), applying it when it is SGR;
// returns the index after it.
std::size_t escapeSequence(std::string_view s, std::size_t i, TerminalCell& pen) {
  if (i + 1 >= s.size()) return s.size();
  if (s[i + 1] == '[') {
    std::size_t j = i + 2;
    while (j < s.size() && !(s[j] >= 0x40 && s[j] <= 0x7E)) ++j;
    if (j < s.size() && s[j] == 'm') applySgr(s.substr(i + 2, j - i - 2), pen);
    // When no final byte was found this is one past the end, which the caller's i < size test
    // accepts as finished.
    return j + 1;
  }
  if (s[i + 1] == ']') {
    std::size_t j = i + 2;
    while (j < s.size() && s[j] != '\a' &&
           !(s[j] == '\033' && j + 1 < s.size() && s[j + 1] == '\\'))
      ++j;
    return j < s.size() && s[j] == '\a' ? j + 1 : j + 2;
  }
  return i + 2;
}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int cols)
    : rows_(rows), cols_(cols), cells_(static_cast<std::size_t>(rows * cols)) {}

TerminalScreen TerminalScreen::fromCapture(std::string_view capture, int rows, int cols) {
  TerminalScreen screen(rows, cols);
  TerminalCell pen;
  int row = 0;
  int col = 0;
  std::size_t i = 0;
  while (i < capture.size() && row < rows) {
    const char c = capture[i];
    if (c == '\033') {
      i = escapeSequence(capture, i, pen);
    } else if (c == '\n') {
      ++row;
      col = 0;
      ++i;
    } else {
      const std::size_t len = utf8Length(static_cast<unsigned char>(c));
      // Characters past the last column still advance the position but are not stored, so they
      // cannot spill into the next row's cells.
      if (col < cols) {
        const int index = row * cols + col;
        TerminalCell& cell = screen.cells_[static_cast<std::size_t>(index)];
        cell = pen;
        cell.ch = std::string(capture.substr(i, len));
      }
      ++col;
      i += len;
    }
  }
  return screen;
}

const TerminalCell& TerminalScreen::cell(int row, int col) const {
  static const TerminalCell kOutside{"", -1, -1, false, false, false};
  if (row < 1 || row > rows_ || col < 1 || col > cols_) return kOutside;
  const int index = (row - 1) * cols_ + (col - 1);
  return cells_[static_cast<std::size_t>(index)];
}

std::string TerminalScreen::text(int row, int col, int length) const {
  std::string out;
  // The column limit must stay in the condition: cells off the screen have an empty ch, and
  // stopping there spares needless lookups.
  for (int c = col; c < col + length && c <= cols_; ++c) out += cell(row, c).ch;
  return out;
}

std::string TerminalScreen::text40(int row) const {
  std::string out;
  for (int c = 1; c <= 40; ++c) out += cell(row, 2 * c - 1).ch;
  return out;
}

int TerminalScreen::foreground(int row, int col) const {
  const TerminalCell& c = cell(row, col);
  int colour = -1;
  // Bold stands for bright here, so bold ANSI red (1) gives 4 + 8 = 12, the same as bright red (9)
  // below. Terminals with 8 and with 16 colours can then share one expectation.
  if (c.fg >= 0 && c.fg < 8)
    colour = kPaletteOfAnsi[static_cast<std::size_t>(c.fg)] + (c.bold ? 8 : 0);
  if (c.fg >= 8 && c.fg < 16) colour = kPaletteOfAnsi[static_cast<std::size_t>(c.fg - 8)] + 8;
  if (colour >= 0 && c.blink) colour += 16;
  return colour;
}

int TerminalScreen::background(int row, int col) const {
  const TerminalCell& c = cell(row, col);
  return c.bg >= 0 && c.bg < 8 ? kPaletteOfAnsi[static_cast<std::size_t>(c.bg)] : -1;
}

std::string TerminalScreen::dump() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + rowText(r) + "|\n";
  }
  return out;
}

}  // namespace klovix::e2e
