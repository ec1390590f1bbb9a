/*
 * Follows pixels from a 320 x 200 graphics screen to a terminal grid of 80 x 25. Each terminal
 * cell covers 4 x 8 pixels, so a text column takes two of them. The first tests try the steps for
 * one cell: its dot character, its main colour and the nearest text colour. GraphicsFixture then
 * joins a text layer to the screen, and textInk decides whether a cell's pixels are still just the
 * glyph printed there. renderGraphics puts it all together, with letters for untouched text and
 * dots for the rest.
 */
#include "present/terminal/graphics_cells.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>

#include "console/font.hpp"

namespace klovix {
namespace {

// A terminal cell's pixels drawn as 8 rows of 4: '.' is colour 0, a digit
// that colour.
CellPixels picture(const std::array<std::string_view, 8>& rows) {
  CellPixels pixels{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 4; ++x) {
      const char c = rows[y][x];
      // Each row is one 32-bit word with a byte for each pixel, the leftmost in the lowest byte:
      // ".3.." becomes 3 << 8, or 0x300.
      if (c != '.') pixels[y] |= static_cast<std::uint32_t>(c - '0') << (8 * x);
    }
  }
  return pixels;
}

struct DotCase {
  const char* what;
  std::array<std::string_view, 8> rows;
  wchar_t braille;
  wchar_t quadrant;
  wchar_t ascii;
};

// Braille splits the cell into two by four blocks of 2 x 2 pixels and adds a bit to 0x2800 for
// each lit one: the line at the right edge lights dots 4, 5, 6 and 8, so 0x08 + 0x10 + 0x20 + 0x80
// = 0xB8. Quadrants only tell four quarters apart, and ASCII only the upper half from the lower.
// Which colour lights a pixel makes no difference.
TEST(DotCharacterTest, PixelBlocksLightTheirDotInEveryStyle) {
  const DotCase cases[] = {
      {"nothing lit",
       {"....", "....", "....", "....", "....", "....", "....", "...."},
       L' ',
       L' ',
       L' '},
      {"top left pixel: dot 1",
       {"1...", "....", "....", "....", "....", "....", "....", "...."},
       0x2801,
       0x2598,
       L'\''},
      {"any pixel of a 2 x 2 block lights its dot",
       {"....", ".3..", "....", "....", "....", "....", "....", "...."},
       0x2801,
       0x2598,
       L'\''},
      {"top right block: dot 4",
       {"..2.", "....", "....", "....", "....", "....", "....", "...."},
       0x2808,
       0x259D,
       L'\''},
      {"second block down on the left: dot 2",
       {"....", "....", "1...", "....", "....", "....", "....", "...."},
       0x2802,
       0x2598,
       L'\''},
      {"third block down on the right: dot 6",
       {"....", "....", "....", "....", "....", "...1", "....", "...."},
       0x2820,
       0x2597,
       L'.'},
      {"bottom left block: dot 7",
       {"....", "....", "....", "....", "....", "....", "....", "1..."},
       0x2840,
       0x2596,
       L'.'},
      {"bottom right block: dot 8",
       {"....", "....", "....", "....", "....", "....", "...2", "...."},
       0x2880,
       0x2597,
       L'.'},
      {"diagonal corners",
       {"2...", "....", "....", "....", "....", "....", "....", "...2"},
       0x2881,
       0x259A,
       L':'},
      {"vertical line at the right edge",
       {"...1", "...1", "...1", "...1", "...1", "...1", "...1", "...1"},
       0x28B8,
       0x2590,
       L':'},
      {"horizontal line across the middle",
       {"....", "....", "....", "....", "2222", "....", "....", "...."},
       0x2824,
       0x2584,
       L'.'},
      {"everything lit",
       {"3333", "3333", "3333", "3333", "3333", "3333", "3333", "3333"},
       0x28FF,
       0x2588,
       L':'},
  };
  for (const auto& c : cases) {
    const CellPixels pixels = picture(c.rows);
    EXPECT_EQ(dotCharacter(pixels, DotStyle::Braille), c.braille) << c.what;
    EXPECT_EQ(dotCharacter(pixels, DotStyle::Quadrants), c.quadrant) << c.what;
    EXPECT_EQ(dotCharacter(pixels, DotStyle::Ascii), c.ascii) << c.what;
  }
}

// Colour 0 is left out of the count, or the 31 dark pixels around a single lit one would win.
// Three magenta against one white shows that the number of pixels comes before the colour's own
// number, which only settles ties.
TEST(DominantColourTest, MostLitPixelsWinTiesGoToTheHigherColour) {
  const struct {
    const char* what;
    std::array<std::string_view, 8> rows;
    int expected;
  } cases[] = {
      {"nothing lit", {"....", "....", "....", "....", "....", "....", "....", "...."}, 0},
      {"one pixel", {"....", "....", "....", "..1.", "....", "....", "....", "...."}, 1},
      {"three magenta, one white",
       {"222.", "....", "....", "....", "....", "....", "....", "3..."},
       2},
      {"two cyan, two magenta",
       {"11..", "....", "....", "....", "....", "....", "....", "22.."},
       2},
      {"two magenta, two white",
       {"2..3", "2..3", "....", "....", "....", "....", "....", "...."},
       3},
  };
  for (const auto& c : cases) EXPECT_EQ(dominantColour(picture(c.rows)), c.expected) << c.what;
}

// 0xEE0000 is nearer to red, 0xAA0000, which is 0x44 off in one part, than to light red, 0xFF5555,
// which is 0x11 off in one part and 0x55 in both others.
TEST(NearestTextColourTest, PaletteColoursMapToThemselvesOthersToTheClosest) {
  const struct {
    std::uint32_t rgb;
    int expected;
  } cases[] = {
      {0x000000, 0}, {0x00AAAA, 3},  {0xAA00AA, 5}, {0xAAAAAA, 7},
      {0xAA5500, 6}, {0xFFFFFF, 15}, {0x101010, 0}, {0xEE0000, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(nearestTextColour(c.rgb), c.expected) << std::hex << c.rgb;
  }
}

// The graphics screen with its text layer, wired as the console does it: the
// text printed on it is drawn into the pixel cells. Its parts are public so
// that the drawing steps of a table of cases can reach them.
class GraphicsFixture : public ::testing::Test {
 public:
  // The order matters: the old locale is saved before it changes, and the glyph table is built
  // after, since it depends on the locale. With the screen as the text layer's sink, whatever is
  // printed is drawn as pixels too.
  void SetUp() override {
    savedLocale_ = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    glyphs_ = glyphTableForLocale();
    text_.reset(40, GraphicsScreen::kDefaultDrawingColour, 0);
    text_.setSink(&screen_);
  }
  void TearDown() override { std::setlocale(LC_ALL, savedLocale_.c_str()); }

  void printAt(int row, int col, std::string_view s) {
    text_.placeCursor(row, col);
    text_.print(s, Separator::End);
  }

  // Draws circles all over the screen, clears a band of three rows across them and prints the word
  // on its middle row. The blanks have to come after the circles to wipe them.
  void drawAnnouncement(std::string_view word, int wordCol) {
    for (int radius = 210; radius >= 5; radius -= 5) {
      screen_.circle({150, 100}, static_cast<float>(radius), 2);
    }
    text_.placeCursor(12, 1);
    // Forty blanks fill a line and take the cursor on to the next, so placing it once is enough
    // for rows 12, 13 and 14.
    for (int i = 0; i < 3; ++i) text_.print(std::string(40, ' '), Separator::End);
    printAt(13, wordCol, word);
  }

  // Text cells count from 1 and the array from 0, hence the shift. The result refers to grid_, so
  // the next call changes what an earlier reference shows.
  const TerminalGrid& render(DotStyle style = DotStyle::Braille) {
    TextCells cells{};
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      for (int c = 1; c <= 40; ++c) cells[r - 1][c - 1] = text_.cell(r, c);
    }
    renderGraphics(screen_, cells, glyphs_, style, grid_);
    return grid_;
  }

  // The pixel of text cell (row, col) where the glyph of `ch` is on or off.
  GraphicsScreen::Point glyphPixel(int row, int col, std::uint8_t ch, bool on) const {
    const auto glyph = glyph8x8(ch);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The highest bit of a glyph row is its leftmost pixel. Cell (13, 18) starts at pixel x =
        // 8 * 17 = 136, y = 8 * 12 = 96.
        if ((((glyph[y] >> (7 - x)) & 1) != 0) == on) return {8 * (col - 1) + x, 8 * (row - 1) + y};
      }
    }
    // Reached only when the glyph has no pixel of the kind asked for, such as a lit one in a
    // blank.
    ADD_FAILURE() << "no such pixel in the glyph";
    return {};
  }

  // Declared before text_, which holds a pointer to it as its sink, so that it is destroyed after
  // it.
  GraphicsScreen screen_;
  TextScreen text_;
  GlyphTable glyphs_{};
  TerminalGrid grid_{};

 private:
  std::string savedLocale_;
};

using TextInkTest = GraphicsFixture;

TEST_F(TextInkTest, OnlyAnUntouchedGlyphCountsAsText) {
  const struct {
    const char* what;
    // A plain function pointer: the lambdas capture nothing and are handed the fixture instead.
    void (*draw)(TextInkTest&);
    // The character the text layer is said to hold in the cell, which need not be the one drawn
    // there.
    std::uint8_t claimed;
    std::optional<int> expected;
  } cases[] = {
      {"a letter in white", [](TextInkTest& t) { t.printAt(13, 18, "A"); }, 'A', 3},
      {"a letter in cyan",
       [](TextInkTest& t) {
         t.screen_.setDrawingColour(1);
         t.printAt(13, 18, "A");
       },
       'A', 1},
      {"the glyph of another letter", [](TextInkTest& t) { t.printAt(13, 18, "B"); }, 'A',
       std::nullopt},
      {"a figure's pixel beside the glyph",
       [](TextInkTest& t) {
         t.printAt(13, 18, "A");
         t.screen_.plot(t.glyphPixel(13, 18, 'A', false), 2);
       },
       'A', std::nullopt},
      {"a figure's pixel on the glyph in another colour",
       [](TextInkTest& t) {
         t.printAt(13, 18, "A");
         // The shape is still that of the letter, but one of its pixels is now in colour 2 and the
         // others in 3, and text has to be in one colour.
         t.screen_.plot(t.glyphPixel(13, 18, 'A', true), 2);
       },
       'A', std::nullopt},
      {"a blank printed over a figure",
       [](TextInkTest& t) {
         // Centre (139, 99) and radius 3 keep the circle within x 136 to 142 and y 96 to 102, so
         // inside cell (13, 18). The blank therefore wipes out all of it and the ink is 0; in the
         // next case the pixels stay and rule out a blank.
         t.screen_.circle({139, 99}, 3, 2);
         t.printAt(13, 18, " ");
       },
       ' ', 0},
      {"a figure in a cell where nothing was printed",
       [](TextInkTest& t) {
         t.screen_.circle({139, 99}, 3, 2);
       },
       ' ', std::nullopt},
  };
  for (const auto& c : cases) {
    screen_.reset();
    text_.clear();
    c.draw(*this);
    EXPECT_EQ(textInk(screen_, 13, 18, c.claimed), c.expected) << c.what;
  }
}

using RenderGraphicsTest = GraphicsFixture;

TEST_F(RenderGraphicsTest, TheAnnouncedWordReadsAsTextOnABlankBandAmongMagentaDots) {
  drawAnnouncement("CAT", 18);
  const TerminalGrid& grid = render();
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(grid[11][c].ch, L' ') << "row 12, column " << c + 1;
    EXPECT_EQ(grid[13][c].ch, L' ') << "row 14, column " << c + 1;
  }
  // Each letter is followed by an empty half cell. Text column 18 starts at terminal column 2 * 17
  // = 34, counted from 0, so the word takes 34 to 39.
  const std::wstring_view word = L"C A T ";
  for (int c = 0; c < 80; ++c) {
    const bool inWord = c >= 34 && c < 40;
    EXPECT_EQ(grid[12][c].ch, inWord ? word[c - 34] : L' ') << "row 13, column " << c + 1;
    if (inWord) {
      EXPECT_EQ(grid[12][c], (TerminalCell{word[c - 34], 7, 0}));
    }
  }
  int dots = 0;
  for (int r = 0; r < 25; ++r) {
    if (r >= 11 && r <= 13) continue;
    for (const TerminalCell& cell : grid[r]) {
      if (cell.ch == L' ') continue;
      ++dots;
      // An unlit cell has to be a space, so the empty Braille pattern 0x2800 itself is not
      // allowed.
      EXPECT_TRUE(cell.ch > 0x2800 && cell.ch <= 0x28FF) << "row " << r + 1;
      EXPECT_EQ(cell.fg, 5) << "row " << r + 1;
      EXPECT_EQ(cell.bg, 0) << "row " << r + 1;
    }
  }
  // The clipped circles reach every edge of the screen.
  EXPECT_GT(dots, 500);
  EXPECT_NE(grid[0][0].ch, L' ');
  EXPECT_NE(grid[24][79].ch, L' ');
}

TEST_F(RenderGraphicsTest, TheRewardShowsVeryGoodInsideItsClearedField) {
  screen_.setColour(0, 1);
  for (int r = 123; r >= 24; r -= 3) {
    screen_.box({160 - 3 * r, 99}, {160, 99 - r}, 2);
    // Each of the next three boxes starts at the corner where the one before ended, so the four go
    // round the centre (160, 99) and depend on this order. With r = 24 they reach from x 88 to 232
    // and y 75 to 123, so only the two centre lines cross the text printed below.
    screen_.boxFromLastPoint({160 + 3 * r, 99}, 2);
    screen_.boxFromLastPoint({160, 99 + r}, 2);
    screen_.boxFromLastPoint({160 - 3 * r, 99}, 2);
  }
  // Nine blanks from column 16 cover x 120 to 191, which wipes the vertical centre line at x = 160
  // from these rows; the text on row 13 covers the crossing itself.
  for (const int row : {11, 12, 14, 15}) printAt(row, 16, std::string(9, ' '));
  printAt(13, 13, "    VERY GOOD   ");
  const TerminalGrid& grid = render();

  const std::wstring_view line = L"    VERY GOOD   ";
  for (int k = 0; k < 16; ++k) {
    // Character k is in text column 13 + k, which starts at terminal column 2 * (12 + k) = 24 +
    // 2k. The V, with k = 4, is therefore at 32.
    EXPECT_EQ(grid[12][24 + 2 * k].ch, line[k]) << "text column " << 13 + k;
    EXPECT_EQ(grid[12][25 + 2 * k].ch, L' ') << "text column " << 13 + k;
  }
  EXPECT_EQ(grid[12][32], (TerminalCell{L'V', 7, 0}));
  for (const int r : {10, 11, 13, 14}) {
    for (int c = 30; c < 48; ++c) EXPECT_EQ(grid[r][c].ch, L' ') << r + 1 << ", " << c + 1;
  }
  // Left of the text row only the horizontal centre line, y = 99, crosses
  // terminal column 12 (x 44-47): the second row of dots, both columns.
  EXPECT_EQ(grid[12][11], (TerminalCell{0x2812, 5, 0}));
}

TEST_F(RenderGraphicsTest, GraphicsColoursShowInTheNearestTextColours) {
  // Palette 1 gives text colours 3, 5 and 7 for colours 1 to 3, and palette 0 gives 2, 4 and 6.
  // The background number is carried over as it is, 9 included.
  const struct {
    int palette;
    int background;
    int colour;
    std::uint8_t fg;
    std::uint8_t bg;
  } cases[] = {
      {1, 0, 1, 3, 0}, {1, 0, 2, 5, 0}, {1, 0, 3, 7, 0}, {0, 0, 1, 2, 0},
      {0, 0, 2, 4, 0}, {0, 0, 3, 6, 0}, {1, 1, 2, 5, 1}, {0, 9, 1, 2, 9},
  };
  for (const auto& c : cases) {
    screen_.reset();
    text_.clear();
    screen_.setColour(c.background, c.palette);
    screen_.plot({0, 0}, c.colour);
    screen_.setDrawingColour(c.colour);
    printAt(2, 1, "X");
    const TerminalGrid& grid = render();
    const std::string where = "palette " + std::to_string(c.palette) + " background " +
                              std::to_string(c.background) + " colour " + std::to_string(c.colour);
    EXPECT_EQ(grid[0][0], (TerminalCell{0x2801, c.fg, c.bg})) << where;
    EXPECT_EQ(grid[1][0], (TerminalCell{L'X', c.fg, c.bg})) << where;
    // The empty half beside a letter keeps the letter's colours, so the text has one background
    // throughout.
    EXPECT_EQ(grid[1][1], (TerminalCell{L' ', c.fg, c.bg})) << where;
  }
}

TEST_F(RenderGraphicsTest, ACharacterTheTerminalCannotShowIsDrawnAsDots) {
  printAt(1, 1, "\x01");
  // Stands in for a locale that cannot encode this glyph. The pixels were drawn when it was
  // printed and the table is read only on rendering, so the shape can still be shown as dots
  // instead of a question mark.
  glyphs_[1] = L'?';
  const TerminalGrid& grid = render();
  EXPECT_GE(grid[0][0].ch, 0x2801);
  EXPECT_LE(grid[0][0].ch, 0x28FF);
}

TEST_F(RenderGraphicsTest, EveryStyleKeepsToItsOwnCharacters) {
  const struct {
    DotStyle style;
    // Four quarters, lit or not, make 16 patterns: the space and 15 block characters. ASCII needs
    // only four characters for its two halves.
    std::wstring_view allowed;
  } cases[] = {
      {DotStyle::Quadrants,
       L" \u2596\u2597\u2598\u2599\u259A\u259B\u259C\u259D\u259E\u259F"
       L"\u2580\u2584\u258C\u2590\u2588"},
      {DotStyle::Ascii, L" '.:"},
  };
  drawAnnouncement("CAT", 18);
  for (const auto& c : cases) {
    const TerminalGrid& grid = render(c.style);
    for (int r = 0; r < 25; ++r) {
      for (int col = 0; col < 80; ++col) {
        // The word's own cells hold letters in every style, so they are left out here and its C is
        // checked after the loop.
        if (r == 12 && col >= 34 && col < 40) continue;
        EXPECT_NE(c.allowed.find(grid[r][col].ch), std::wstring_view::npos)
            << "row " << r + 1 << ", column " << col + 1;
      }
    }
    EXPECT_EQ(grid[12][34].ch, L'C');
  }
}

class DotStyleTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = std::setlocale(LC_ALL, nullptr); }
  void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

// Both calls are made in one process, so the style has to be worked out afresh from the current
// locale each time and not remembered from the first call.
TEST_F(DotStyleTest, BrailleInAUtf8LocaleAsciiInTheCLocale) {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
  EXPECT_EQ(dotStyleForLocale(), DotStyle::Braille);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  EXPECT_EQ(dotStyleForLocale(), DotStyle::Ascii);
}

}  // namespace
}  // namespace klovix
