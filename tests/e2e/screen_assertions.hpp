#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_screen.hpp"

namespace klovix::e2e {

// Whether `length` cells from (row, col) all show text-palette colours `fg`
// on `bg`; the failure names the first cell that does not.
::testing::AssertionResult coloursAre(const TerminalScreen& screen, int row, int col, int length,
                                      int fg, int bg);

// Whether the screen's rows read `expected` (one string per row, compared
// with trailing blanks removed; rows past the list must be blank).
::testing::AssertionResult rowsAre(const TerminalScreen& screen,
                                   const std::vector<std::string>& expected);

}  // namespace klovix::e2e
