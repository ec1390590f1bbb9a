#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klovix::e2e {

// One terminal cell as the emulator holds it. Colours are the terminal's:
// 0-15 in the ANSI order (8-15 bright), 16-255 the extended ones, -1 the
// terminal's default, -2 a direct RGB colour.
struct TerminalCell {
  std::string ch = " ";  // UTF-8
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
};

// The characters and colours of a terminal's screen, read back from the
// emulator. Rows and columns count from 1, as the program's do.
class TerminalScreen {
 public:
  TerminalScreen(int rows, int cols);
  // Parses what `tmux capture-pane -p -e -N` prints: one line per row, with
  // SGR sequences whose state carries on from cell to cell and row to row.
  static TerminalScreen fromCapture(std::string_view capture, int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  const TerminalCell& cell(int row, int col) const;
  // `length` cells from (row, col) as UTF-8; the row's end cuts it short.
  std::string text(int row, int col, int length) const;
  std::string rowText(int row) const { return text(row, 1, cols_); }
  // The 40 characters of a row of the 40-column screen, whose cell c stands
  // in terminal column 2c - 1.
  std::string text40(int row) const;

  // A cell's colours as numbers of the program's text palette: foreground
  // 0-15, plus 16 when blinking; background 0-7. -1 for anything the
  // program never shows (the default colours, extended colours).
  int foreground(int row, int col) const;
  int background(int row, int col) const;

  // Every row, for failure messages.
  std::string dump() const;

 private:
  int rows_;
  int cols_;
  std::vector<TerminalCell> cells_;
};

}  // namespace klovix::e2e
