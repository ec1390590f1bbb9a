/*
 * Compares a captured screen with the colours or the text a test expects. Both checks stop at the
 * first difference and put it in the failure message, so that a failed test can be understood
 * without running it again. Rows and columns count from 1.
 */
#include "screen_assertions.hpp"

namespace klovix::e2e {
namespace {

std::string withoutTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

::testing::AssertionResult coloursAre(const TerminalScreen& screen, int row, int col, int length,
                                      int fg, int bg) {
  // The cells are col to col + length - 1: column 32 with length 12 ends at 43.
  for (int c = col; c < col + length; ++c) {
    const int gotFg = screen.foreground(row, c);
    const int gotBg = screen.background(row, c);
    if (gotFg != fg || gotBg != bg) {
      return ::testing::AssertionFailure()
             << "row " << row << ", column " << c << " is colour " << gotFg << " on " << gotBg
             << ", not " << fg << " on " << bg;
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult rowsAre(const TerminalScreen& screen,
                                   const std::vector<std::string>& expected) {
  for (int r = 1; r <= screen.rows(); ++r) {
    // Row r is expected[r - 1]; a row past the list is wanted blank, so leftover text there fails.
    const std::string want = r <= static_cast<int>(expected.size())
                                 ? withoutTrailingBlanks(expected[static_cast<std::size_t>(r - 1)])
                                 : "";
    const std::string got = withoutTrailingBlanks(screen.rowText(r));
    if (got != want) {
      return ::testing::AssertionFailure()
             << "row " << r << " reads \"" << got << "\", not \"" << want << "\"; the screen:\n"
             << screen.dump();
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace klovix::e2e
