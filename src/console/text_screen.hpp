#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/print_rules.hpp"

namespace klovix {

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 0-31; 16-31 blink
  std::uint8_t bg = 0;  // 0-7
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Receives every character cell the text layer writes, so that the graphics
// screen can draw the same text into its pixels.
class CellSink {
 public:
  virtual ~CellSink() = default;
  virtual void putCell(int row, int col, std::uint8_t ch) = 0;
  virtual void scrollUp() = 0;
};

// The character grid with its cursor, colours and the printing rules. Rows
// and columns count from 1; the cursor's column may be width + 1 (past the
// end of the line).
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kScrollRows = 24;
  static constexpr int kMaxCols = 80;

  TextScreen();

  int widthCols() const { return width_; }
  // Changes the width and resets the screen as a width switch does.
  void reset(int widthCols, int fg, int bg);
  void clear();
  void setColour(int fg, std::optional<int> bg = std::nullopt);
  void placeCursor(int row, std::optional<int> col = std::nullopt);

  void print(std::string_view text, Separator sep);
  void columnStep(int n);
  void endLine();
  void putChar(std::uint8_t ch);
  // For the line editor: writes one cell in the current colours without
  // moving the cursor, and scrolls rows 1-24 up by one.
  void putCellAt(int row, int col, std::uint8_t ch);
  void scrollUp();
  // Sets the cursor with no checks; col may be width + 1 (past the end).
  void setCursorRaw(int row, int col);

  int cursorRow() const { return row_; }
  int cursorCol() const { return col_; }
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  const Cell& cell(int row, int col) const { return cells_[row - 1][col - 1]; }
  Cell& cellAt(int row, int col) { return cells_[row - 1][col - 1]; }
  // The characters of a row, width characters long.
  std::string rowText(int row) const;
  // Raised by every change, so a presenter can tell whether to redraw.
  std::uint64_t version() const { return version_; }
  void touch() { ++version_; }

  void setSink(CellSink* sink) { sink_ = sink; }

 private:
  void writeCell(std::uint8_t ch);

  std::array<std::array<Cell, kMaxCols>, kRows> cells_{};
  int width_ = 80;
  int row_ = 1;
  int col_ = 1;
  int fg_ = 7;
  int bg_ = 0;
  std::uint64_t version_ = 0;
  CellSink* sink_ = nullptr;
};

}  // namespace klovix
