#pragma once

#include <cstddef>

namespace klovix {

// The layout rules shared by the screen and the printer. c0 is the column
// count already used on the line (the cursor's column minus 1), width the
// line's width; both may see c0 == width (past the end of the line).

enum class Separator { None, Zone, End };

// True when an item of `length` characters must start on a new line first.
constexpr bool itemNeedsNewLine(std::size_t length, int c0, int width) {
  return c0 > 0 && static_cast<int>(length) > width - c0;
}

// The blanks a zone separator prints, or -1 when it ends the line instead.
constexpr int zoneBlanks(int c0, int width) {
  const int blanks = 14 - (c0 % 14);
  return (width - c0 < blanks + 14) ? -1 : blanks;
}

// A column step to column n: whether the line ends first, then how many
// blanks to print.
struct ColumnStepMove {
  bool endLineFirst;
  int blanks;
};

constexpr ColumnStepMove columnStepMove(int n, int c0, int width) {
  const int t = ((n < 1 ? 1 : n) - 1) % width;
  if (t >= c0) return {false, t - c0};
  return {true, t};
}

}  // namespace klovix
