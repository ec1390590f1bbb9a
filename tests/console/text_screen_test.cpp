/*
 * Checks the text screen's cursor and cell rules, then the number formats used with it. The
 * parameterised cases place the cursor, print items with their separators and compare where the
 * cursor ends. The single tests look at the cells themselves for wrapping, scrolling, colours and
 * clearing. The number tests cover both directions: turning floats into screen and file text, and
 * reading typed lines back with a status.
 */
#include "console/text_screen.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/number_form.hpp"

namespace klovix {
namespace {

struct Item {
  std::string text;
  Separator sep;
};

struct PrintCase {
  const char* name;
  int width;
  int startRow, startCol;
  std::vector<Item> items;
  // Rows and columns count from 1. The column may be one past the width, when a full row has not
  // been ended yet.
  int endRow, endCol;
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class PrintRules : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintRules, CursorEndsWhereTheRulesSay) {
  const PrintCase& c = GetParam();
  TextScreen screen;
  screen.reset(c.width, 7, 0);
  // Placed after reset(), so the case's own start position is the one in force when printing
  // begins.
  screen.placeCursor(c.startRow, c.startCol);
  for (const Item& item : c.items) screen.print(item.text, item.sep);
  EXPECT_EQ(screen.cursorRow(), c.endRow);
  EXPECT_EQ(screen.cursorCol(), c.endCol);
}

// A full row leaves the cursor at column 81 and does not move down at once, so a following End
// moves one row, not two. Zones are 14 columns wide: 14 characters end on column 15, itself a zone
// start, and the zone step goes on to 29. From column 57 there is no further zone, so the line
// ends. An item of 30 at column 60 would reach 89 and moves down whole, while 100 characters from
// column 1 wrap after 80 and end at column 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRules,
    ::testing::Values(
        PrintCase{
            "FullRowEndedMovesOneRow", 80, 3, 1, {{std::string(80, 'x'), Separator::End}}, 4, 1},
        PrintCase{"FullRowLeavesCursorPastTheEnd",
                  80,
                  3,
                  1,
                  {{std::string(80, 'x'), Separator::None}},
                  3,
                  81},
        PrintCase{
            "FullFortyColumnRowEnded", 40, 3, 1, {{std::string(40, 'x'), Separator::End}}, 4, 1},
        PrintCase{
            "ExactZoneFillSkipsAZone", 80, 1, 1, {{std::string(14, 'a'), Separator::Zone}}, 1, 29},
        PrintCase{"ShortItemMovesToNextZone", 80, 1, 1, {{"ab", Separator::Zone}}, 1, 15},
        PrintCase{"ZoneAfterColumn57EndsLine", 80, 1, 57, {{"ab", Separator::Zone}}, 2, 1},
        PrintCase{"ItemThatDoesNotFitStartsNewLine",
                  80,
                  5,
                  60,
                  {{std::string(30, 'y'), Separator::None}},
                  6,
                  31},
        PrintCase{"LongItemFromColumnOneWraps",
                  80,
                  5,
                  1,
                  {{std::string(100, 'y'), Separator::None}},
                  6,
                  21},
        PrintCase{"EndLineOnRow24Scrolls", 80, 24, 10, {{"z", Separator::End}}, 24, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextScreen, ItemThatDoesNotFitIsWrittenFromColumnOne) {
  TextScreen screen;
  screen.placeCursor(5, 60);
  screen.print(std::string(30, 'y'), Separator::None);
  // Row 5 must stay fully blank: the item moves down as a whole and is not split at the right
  // edge.
  EXPECT_EQ(screen.rowText(5), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(6).substr(0, 31), std::string(30, 'y') + " ");
}

TEST(TextScreen, ColumnStepBehindTheCursorEndsTheLine) {
  TextScreen screen;
  screen.placeCursor(7, 30);
  // Column 5 lies behind 30, so the step goes to row 8. The later step to 35 lies ahead and stays
  // on that row.
  screen.columnStep(5);
  EXPECT_EQ(screen.cursorRow(), 8);
  EXPECT_EQ(screen.cursorCol(), 5);
  screen.columnStep(35);
  EXPECT_EQ(screen.cursorCol(), 35);
  // Taken as column 1, it lies behind 35 and so ends the line as well.
  screen.columnStep(0);  // below 1 counts as 1
  EXPECT_EQ(screen.cursorRow(), 9);
  EXPECT_EQ(screen.cursorCol(), 1);
}

TEST(TextScreen, ScrollingLosesRowOneAndBlanksRow24ButKeepsRow25) {
  TextScreen screen;
  screen.placeCursor(1, 1);
  screen.print("first", Separator::End);
  screen.placeCursor(25, 1);
  screen.print("bottom", Separator::None);
  // Row 25 is filled first, so that the scroll caused by ending row 24 has something there it
  // could wrongly move.
  screen.placeCursor(24, 1);
  screen.print("last", Separator::End);
  EXPECT_EQ(screen.rowText(1).substr(0, 5), "     ");
  EXPECT_EQ(screen.rowText(23).substr(0, 4), "last");
  EXPECT_EQ(screen.rowText(24), std::string(80, ' '));
  EXPECT_EQ(screen.rowText(25).substr(0, 6), "bottom");
}

TEST(TextScreen, CellsTakeTheColoursInForce) {
  TextScreen screen;
  screen.setColour(18, 1);
  screen.print("?", Separator::None);
  // With one argument the background stays as it was, and the cell already written keeps its old
  // colours.
  screen.setColour(9);
  screen.print("a", Separator::None);
  EXPECT_EQ(screen.cell(1, 1), (Cell{'?', 18, 1}));
  EXPECT_EQ(screen.cell(1, 2), (Cell{'a', 9, 1}));
}

TEST(TextScreen, ClearBlanksInTheBackgroundAndHomesTheCursor) {
  TextScreen screen;
  screen.print("text", Separator::End);
  screen.setColour(2, 1);
  screen.clear();
  // Cleared cells take both colours in force, the foreground too, although a blank does not show
  // it.
  EXPECT_EQ(screen.cell(1, 1), (Cell{' ', 2, 1}));
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cursorCol(), 1);
}

// The screen form keeps a place for the sign, blank unless negative, and adds a blank behind. The
// write form has neither: 5 gives " 5 " and "5", and -3 gives "-3 " and "-3". A fraction below one
// has no zero before its point.
TEST(NumberForms, ScreenAndWriteForms) {
  struct Case {
    float value;
    const char* screen;
    const char* write;
  } const cases[] = {
      {0, " 0 ", "0"},        {5, " 5 ", "5"},      {95, " 95 ", "95"},
      {100, " 100 ", "100"},  {-3, "-3 ", "-3"},    {16777216, " 16777216 ", "16777216"},
      {2.5f, " 2.5 ", "2.5"}, {0.5f, " .5 ", ".5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(screenForm(c.value), c.screen) << c.value;
    EXPECT_EQ(writeForm(c.value), c.write) << c.value;
  }
}

// A line must be a number as a whole, with blanks allowed around it but not inside; an empty line
// counts as 0. D and E both mark an exponent, so 1.5D2 is 150. A value too large for a float, such
// as 1E39, is an overflow, while one too small, such as 1E-400, is accepted as 0.
TEST(NumberForms, LineParsing) {
  struct Case {
    const char* line;
    NumberStatus status;
    float value;
  } const cases[] = {
      {"", NumberStatus::Ok, 0},
      {"   ", NumberStatus::Ok, 0},
      {"-7", NumberStatus::Ok, -7},
      {"  42  ", NumberStatus::Ok, 42},
      {"2.5", NumberStatus::Ok, 2.5f},
      {".5", NumberStatus::Ok, 0.5f},
      {"+3", NumberStatus::Ok, 3},
      {"1E3", NumberStatus::Ok, 1000},
      {"1.5D2", NumberStatus::Ok, 150},
      {"12ABC", NumberStatus::Invalid, 0},
      {"1,2", NumberStatus::Invalid, 0},
      {"1 2", NumberStatus::Invalid, 0},
      {"-", NumberStatus::Invalid, 0},
      {".", NumberStatus::Invalid, 0},
      {"FAST", NumberStatus::Invalid, 0},
      {"1E39", NumberStatus::Overflow, 0},
      {"-1E39", NumberStatus::Overflow, 0},
      {"1E400", NumberStatus::Overflow, 0},
      {"1E-400", NumberStatus::Ok, 0},
      {"0.0001E-99999", NumberStatus::Ok, 0},
      {"2.5e1", NumberStatus::Ok, 25},
      {"1E-2", NumberStatus::Ok, 0.01f},
      {"1.", NumberStatus::Ok, 1},
      // An exponent letter needs its digits.
      {"1E", NumberStatus::Invalid, 0},
      {"2E", NumberStatus::Invalid, 0},
      {"1D", NumberStatus::Invalid, 0},
      {"1.5E", NumberStatus::Invalid, 0},
      {"3e", NumberStatus::Invalid, 0},
      {"1E+", NumberStatus::Invalid, 0},
      {"1E-", NumberStatus::Invalid, 0},
  };
  for (const Case& c : cases) {
    const NumberParse parsed = parseNumberLine(c.line);
    EXPECT_EQ(parsed.status, c.status) << '"' << c.line << '"';
    // The value is compared just for accepted lines; for the others the status is what counts.
    if (c.status == NumberStatus::Ok) {
      EXPECT_EQ(parsed.value, c.value) << '"' << c.line << '"';
    }
  }
}

// Unlike the line parser, this one takes what it can from the front and gives 0 when no number is
// there.
TEST(NumberForms, LeadingNumberIgnoresTheRest) {
  EXPECT_EQ(leadingNumber("709"), 709);
  EXPECT_EQ(leadingNumber("33.5xyz"), 33.5f);
  EXPECT_EQ(leadingNumber("FAST"), 0);
  EXPECT_EQ(leadingNumber("  8 more"), 8);
  std::size_t used = 0;
  EXPECT_EQ(leadingNumber("1EX", &used), 1);
  // The E has no digits behind it, so it is not part of the number and one character is used.
  EXPECT_EQ(used, 1u);
}

}  // namespace
}  // namespace klovix
