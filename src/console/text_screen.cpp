/*
 * Keeps the character grid and cursor and carries out printing on them. Text runs from print
 * through putChar to putCellAt, which stores the cell in the current colours and passes the
 * character to the sink if one is set. Only rows 1 to 24 scroll or are cleared by clear(); row 25
 * changes only by reset or by writing to it directly.
 */
#include "console/text_screen.hpp"

#include "console/failure.hpp"

namespace klovix {

TextScreen::TextScreen() { reset(80, 7, 0); }

void TextScreen::reset(int widthCols, int fg, int bg) {
  width_ = widthCols;
  fg_ = fg;
  bg_ = bg;
  for (auto& row : cells_)
    row.fill(Cell{' ', static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)});
  row_ = 1;
  col_ = 1;
  touch();
}

void TextScreen::clear() {
  const Cell blank{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  for (int r = 0; r < kScrollRows; ++r) cells_[r].fill(blank);
  row_ = 1;
  col_ = 1;
  touch();
}

void TextScreen::setColour(int fg, std::optional<int> bg) {
  // Both values are checked before either is set, so a throw leaves the colours as they were.
  if (fg < 0 || fg > 31 || (bg && (*bg < 0 || *bg > 15)))
    throw Failure{ErrorCode::IllegalFunctionCall};
  fg_ = fg;
  // Backgrounds 8-15 show as their dark counterparts, as on the real adapter.
  if (bg) bg_ = *bg & 7;
}

void TextScreen::placeCursor(int row, std::optional<int> col) {
  // After a full line of 40 the cursor is at column 41, which the check below would refuse, so a
  // column left out becomes 40.
  const int c = col.value_or(col_ > width_ ? width_ : col_);
  if (row < 1 || row > kRows || c < 1 || c > width_) throw Failure{ErrorCode::IllegalFunctionCall};
  row_ = row;
  col_ = c;
  touch();
}

void TextScreen::print(std::string_view text, Separator sep) {
  if (itemNeedsNewLine(text.size(), col_ - 1, width_)) endLine();
  for (char ch : text) putChar(static_cast<std::uint8_t>(ch));
  switch (sep) {
    case Separator::None: break;
    case Separator::Zone: {
      // A negative count stands for going on to the next line instead of filling with blanks.
      const int blanks = zoneBlanks(col_ - 1, width_);
      if (blanks < 0) {
        endLine();
      } else {
        for (int i = 0; i < blanks; ++i) putChar(' ');
      }
      break;
    }
    case Separator::End: endLine(); break;
  }
}

void TextScreen::columnStep(int n) {
  const ColumnStepMove move = columnStepMove(n, col_ - 1, width_);
  if (move.endLineFirst) endLine();
  for (int i = 0; i < move.blanks; ++i) putChar(' ');
}

void TextScreen::endLine() {
  col_ = 1;
  // Row 25 takes this branch too: ending a line there scrolls rows 1 to 24 and leaves the cursor
  // on row 24.
  if (row_ >= kScrollRows) {
    scrollUp();
    row_ = kScrollRows;
  } else {
    ++row_;
  }
  touch();
}

void TextScreen::putChar(std::uint8_t ch) {
  // The wrap waits for the next character: at width 80 the 80th leaves the cursor at 81, and a
  // line end right after it moves down one row, not two.
  if (col_ > width_) endLine();
  writeCell(ch);
  ++col_;
}

void TextScreen::writeCell(std::uint8_t ch) { putCellAt(row_, col_, ch); }

void TextScreen::putCellAt(int row, int col, std::uint8_t ch) {
  cells_[row - 1][col - 1] =
      Cell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
  if (sink_) sink_->putCell(row, col, ch);
  touch();
}

void TextScreen::setCursorRaw(int row, int col) {
  row_ = row;
  col_ = col;
  touch();
}

void TextScreen::scrollUp() {
  // Going from the top down, each row is copied before it is overwritten.
  for (int r = 0; r + 1 < kScrollRows; ++r) cells_[r] = cells_[r + 1];
  cells_[kScrollRows - 1].fill(
      Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
  if (sink_) sink_->scrollUp();
  touch();
}

std::string TextScreen::rowText(int row) const {
  std::string text;
  text.reserve(width_);
  for (int c = 1; c <= width_; ++c) text.push_back(static_cast<char>(cell(row, c).ch));
  return text;
}

}  // namespace klovix
