/*
 * Compares the pixels of an open window with what a console drew. The console draws on a headless
 * machine, its last frame is handed to the window, and the tests read back either `pixels()`, the
 * picture before scaling, or `shownPixels()`, what the window shows after scaling and centring.
 * Tests of blinking call `redrawAt` with fixed moments, so that their result does not depend on
 * when they run. Others count drawings instead of looking at pixels, to show that an unchanged
 * frame costs nothing.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "console/font.hpp"
#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/window/picture_scaler.hpp"
#include "present/window/window_fixture.hpp"
#include "present/window/window_layout.hpp"
#include "shell/title_screen.hpp"
#include "support/headless_console.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;

// Packed as 0xRRGGBB at normal intensity. `kWhite` is what colour 7 draws, a light grey; the
// bright yellow of colour 14 is written out where it is needed.
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kBlue = 0x0000AA;
constexpr std::uint32_t kGreen = 0x00AA00;
constexpr std::uint32_t kRed = 0xAA0000;
constexpr std::uint32_t kBrown = 0xAA5500;
constexpr std::uint32_t kCyan = 0x00AAAA;
constexpr std::uint32_t kMagenta = 0xAA00AA;
constexpr std::uint32_t kWhite = 0xAAAAAA;

// The picture is rows of `kPictureWidthPx` pixels without padding, with x and y from 0. The
// position is not checked, so it must lie inside the picture.
std::uint32_t at(const std::vector<std::uint32_t>& picture, int x, int y) {
  return picture[static_cast<std::size_t>(y) * kPictureWidthPx + x];
}

// Every pixel of the text cell at `row`, `col` (from 1) against the 8x16 glyph
// of `ch`, each glyph pixel `cellWidthPx / 8` picture pixels wide.
::testing::AssertionResult cellShows(const std::vector<std::uint32_t>& picture, int row, int col,
                                     int cellWidthPx, std::uint8_t ch, std::uint32_t fg,
                                     std::uint32_t bg) {
  const auto glyph = glyph8x16(ch);
  // This is 1 for the 8 pixel cells of 80 columns and 2 for the 16 pixel cells of 40 columns.
  const int stretch = cellWidthPx / 8;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < cellWidthPx; ++x) {
      // The top bit is the leftmost glyph pixel. In a cell 16 wide, x = 6 and x = 7 both give 3
      // and so test the same bit, 0x10.
      const bool on = (glyph[y] & (0x80 >> (x / stretch))) != 0;
      // Cells count from 1 and pixels from 0: row 12, column 36 at width 8 starts at (280, 176).
      const int px = (col - 1) * cellWidthPx + x;
      const int py = (row - 1) * 16 + y;
      if (at(picture, px, py) != (on ? fg : bg)) {
        return ::testing::AssertionFailure() << "pixel (" << px << ", " << py << ") is " << std::hex
                                             << at(picture, px, py) << ", not " << (on ? fg : bg);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Joins the window to a headless console. What is drawn on `machine` reaches the window only when
// a frame is passed to `window->present`, so a test must present before it looks at the picture.
class WindowPicture : public testing::TestWindow {
 protected:
  void presentConsole() {
    machine.console.present();
    window->present(machine.display.lastFrame());
  }
  const std::vector<std::uint32_t>& picture() const { return window->pixels(); }

  testing::HeadlessConsole machine;
};

// The program's own title screen, as its first key finds it.
TEST_F(WindowPicture, TitleScreenShowsBlueBarsAndGreenLetters) {
  // The key is queued beforehand because the title screen takes one before it returns.
  machine.display.type(" ");
  showTitleScreen(machine.console);
  window->present(machine.display.lastFrame());

  for (int col = 29; col <= 53; ++col) {
    // A blank has no lit glyph pixels, so only the background colour is compared here; the
    // foreground passed makes no difference.
    EXPECT_TRUE(cellShows(picture(), 11, col, 8, ' ', kBlack, kBlue)) << "column " << col;
    EXPECT_TRUE(cellShows(picture(), 13, col, 8, ' ', kGreen, kBlue)) << "column " << col;
  }
  EXPECT_TRUE(cellShows(picture(), 12, 36, 8, 'K', kGreen, kBlue));
  EXPECT_TRUE(cellShows(picture(), 12, 46, 8, 'X', kGreen, kBlue));
  EXPECT_TRUE(cellShows(picture(), 21, 37, 8, 'V', kBlue, kBlack));
  // Just outside the bars the screen stays black.
  EXPECT_EQ(at(picture(), 28 * 8 - 1, 10 * 16), kBlack);
  // Column 53 covers x 416 to 423, so 424 is the first pixel to its right. In the same way 13 * 16
  // is the first pixel row below row 13.
  EXPECT_EQ(at(picture(), 53 * 8, 12 * 16 - 1), kBlack);
  EXPECT_EQ(at(picture(), 28 * 8, 13 * 16), kBlack);
}

TEST_F(WindowPicture, FortyColumnGlyphsAreTwiceAsWide) {
  Console& c = machine.console;
  c.setWidth(40);
  c.setColour(6, 1);
  c.placeCursor(1, 39);
  c.print("WM", Separator::None);
  c.placeCursor(25, 1);
  c.print("g", Separator::None);
  presentConsole();

  EXPECT_TRUE(cellShows(picture(), 1, 39, 16, 'W', kBrown, kBlue));
  EXPECT_TRUE(cellShows(picture(), 1, 40, 16, 'M', kBrown, kBlue));
  EXPECT_TRUE(cellShows(picture(), 25, 1, 16, 'g', kBrown, kBlue));
  // Nothing was printed in column 38, so it is still black: a new background applies to later
  // output, not to cells already on the screen.
  EXPECT_TRUE(cellShows(picture(), 1, 38, 16, ' ', kBrown, kBlack));
}

TEST_F(WindowPicture, GraphicsPixelsAreDoubledInThePaletteColours) {
  machine.console.setScreenMode(ScreenMode::Graphics);
  GraphicsScreen& g = machine.console.graphics();
  g.box({10, 20}, {30, 40}, 3);
  g.circle({160, 100}, 50, 1);
  g.plot({319, 199}, 2);
  presentConsole();

  struct Expected {
    int x;
    int y;
    std::uint32_t rgb;
  };
  const Expected points[] = {
      {10, 20, kWhite},                                            // box corners and edges
      {30, 40, kWhite},     {20, 20, kWhite},   {20, 30, kBlack},  // inside the box
      {210, 100, kCyan},                         // the circle's right and left ends
      {110, 100, kCyan},    {160, 100, kBlack},  // its centre
      {319, 199, kMagenta},                      // colour 2 of palette 1
  };
  // One graphics pixel covers a block of 2x2 picture pixels: (210, 100) is looked for at x 420 and
  // 421, y 200 and 201.
  for (const Expected& p : points) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        EXPECT_EQ(at(picture(), 2 * p.x + dx, 2 * p.y + dy), p.rgb) << p.x << ", " << p.y;
      }
    }
  }
  // Samples the lower right pixel of every block against the graphics screen's own colour. ASSERT
  // ends the test at the first mismatch, so a wholly wrong picture does not report each pixel.
  for (int y = 0; y < GraphicsScreen::kHeightPx; ++y) {
    for (int x = 0; x < GraphicsScreen::kWidthPx; ++x) {
      ASSERT_EQ(at(picture(), 2 * x + 1, 2 * y + 1), g.rgbOf(g.pixel(x, y))) << x << ", " << y;
    }
  }
}

TEST_F(WindowPicture, OtherPaletteAndBackgroundShowAtOnce) {
  machine.console.setScreenMode(ScreenMode::Graphics);
  GraphicsScreen& g = machine.console.graphics();
  g.plot({0, 0}, 3);
  presentConsole();
  // In graphics the first argument is the background and the second the palette. The pixel plotted
  // in colour 3 turns from white to brown and the ground around it blue, though nothing is plotted
  // again; the window has to notice a change of colours alone.
  g.setColour(1, 0);
  presentConsole();
  EXPECT_EQ(at(picture(), 0, 0), kBrown);
  EXPECT_EQ(at(picture(), 2, 2), kBlue);
}

// Text in a blinking colour, and the line-input cursor, show in one phase
// and are gone in the other.
TEST_F(WindowPicture, BlinkingTextAndCursorShowInOnePhaseOnly) {
  Console& c = machine.console;
  c.setColour(20, 0);  // blinking red
  c.print("A", Separator::None);
  c.setColour(7, 0);
  c.print("B", Separator::None);
  c.showCursor(1, 3);
  presentConsole();

  // Time zero begins a shown phase, so one phase length later the blinking parts are hidden, and
  // after two they are back.
  const TimePoint shown{};
  const TimePoint hidden = shown + kBlinkPhaseLength;
  window->redrawAt(shown);
  EXPECT_TRUE(cellShows(picture(), 1, 1, 8, 'A', kRed, kBlack));
  // The cursor fills rows 13 and 14 of the cell's 0 to 15. Column 3 spans x 16 to 23, so the first
  // and last pixels of the bar are tested, then the rows just above and below it.
  EXPECT_EQ(at(picture(), 2 * 8, 13), kWhite);
  EXPECT_EQ(at(picture(), 3 * 8 - 1, 14), kWhite);
  EXPECT_EQ(at(picture(), 2 * 8, 12), kBlack);
  EXPECT_EQ(at(picture(), 2 * 8, 15), kBlack);

  window->redrawAt(hidden);
  EXPECT_TRUE(cellShows(picture(), 1, 1, 8, ' ', kRed, kBlack));
  // The steady letter must outlast the hidden phase; only the blinking letter and the cursor go.
  EXPECT_TRUE(cellShows(picture(), 1, 2, 8, 'B', kWhite, kBlack));
  EXPECT_TRUE(cellShows(picture(), 1, 3, 8, ' ', kWhite, kBlack));

  window->redrawAt(hidden + kBlinkPhaseLength);
  EXPECT_TRUE(cellShows(picture(), 1, 1, 8, 'A', kRed, kBlack));
}

TEST_F(WindowPicture, CursorTakesTheCellsForegroundAndWidth) {
  Console& c = machine.console;
  c.setWidth(40);
  c.setColour(14, 1);
  c.placeCursor(5, 10);
  c.print("X", Separator::None);
  c.showCursor(5, 10);
  presentConsole();
  // Fixes the phase to a shown one; at the clock's own moment the cursor might be hidden.
  window->redrawAt(TimePoint{});

  // Cell (5, 10) starts at (144, 64) when cells are 16 wide. The cursor must cover all 16 pixels
  // of rows 77 and 78, over the letter too, and stop before the next cell.
  const int left = 9 * 16;
  const int top = 4 * 16;
  for (int x = left; x < left + 16; ++x) {
    EXPECT_EQ(at(picture(), x, top + 13), 0xFFFF55) << x;
    EXPECT_EQ(at(picture(), x, top + 14), 0xFFFF55) << x;
  }
  EXPECT_EQ(at(picture(), left + 16, top + 13), kBlack);
}

TEST_F(WindowPicture, UnchangedFrameIsNotDrawnAgain) {
  machine.console.print("HELLO");
  presentConsole();
  // Counting starts after the first drawing. Presenting an equal frame adds nothing, and neither
  // does a redraw at another moment, since nothing on this screen blinks.
  const std::uint64_t drawn = window->renderCount();
  presentConsole();
  window->redrawAt(TimePoint{} + 10 * kBlinkPhaseLength + 1ms);
  EXPECT_EQ(window->renderCount(), drawn);

  machine.console.print("AGAIN");
  presentConsole();
  EXPECT_EQ(window->renderCount(), drawn + 1);
  // Showing the cursor changes the frame without changing any text, and that alone must cause one
  // drawing.
  machine.console.showCursor(3, 1);
  presentConsole();
  EXPECT_EQ(window->renderCount(), drawn + 2);
}

// What the window shows, against the picture scaled on its own: the largest
// 4:3 area in the middle, black around it.
class WindowShown : public WindowPicture {
 protected:
  void resize(int widthPx, int heightPx) {
    // SDL reports the new size as an event, so the short wait lets the window take it in before
    // its pixels are read. Keys that arrive meanwhile are dropped.
    SDL_SetWindowSize(window->sdlWindow(), widthPx, heightPx);
    std::vector<Key> keys;
    window->waitInput(window->now() + 5ms, keys);
  }

  ::testing::AssertionResult showsPicture() {
    int w = 0;
    int h = 0;
    const std::vector<std::uint32_t> shown = window->shownPixels(w, h);
    const PixelRect area = pictureArea(w, h);
    PictureScaler scaler;
    scaler.resize(area.w, area.h);
    scaler.scale(picture(), {0, 0, area.w, area.h});
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool inside =
            x >= area.x && x < area.x + area.w && y >= area.y && y < area.y + area.h;
        // The scaler's pixels start at its own corner, so the area's offset is taken off first: in
        // a 1366x768 window x = 171 reads column 0.
        const std::uint32_t want =
            inside ? scaler.pixels()[std::size_t(y - area.y) * area.w + (x - area.x)] : kBlack;
        if (shown[std::size_t(y) * w + x] != want) {
          return ::testing::AssertionFailure()
                 << w << "x" << h << ": pixel (" << x << ", " << y << ") is " << std::hex
                 << shown[std::size_t(y) * w + x] << ", not " << want;
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  void drawTitle() {
    machine.display.type(" ");
    showTitleScreen(machine.console);
  }

  void changeCellsAndCheck();
};

TEST_F(WindowShown, FillsTheLargest4To3AreaAtEachSize) {
  drawTitle();
  presentConsole();
  const std::pair<int, int> sizes[] = {{640, 480},  {800, 600},  {1024, 768},
                                       {1280, 960}, {1366, 768}, {1920, 1080}};
  for (const auto& [w, h] : sizes) {
    resize(w, h);
    int shownW = 0;
    int shownH = 0;
    window->shownPixels(shownW, shownH);
    // `showsPicture` works with whatever size it reads, so without these two checks a resize that
    // never took effect would still pass.
    ASSERT_EQ(shownW, w);
    ASSERT_EQ(shownH, h);
    EXPECT_TRUE(showsPicture());
  }
}

// Only the changed cells are sent again; what the window then shows is the
// same as the whole picture scaled anew, blends at the cells' edges included.
void WindowShown::changeCellsAndCheck() {
  drawTitle();
  presentConsole();
  ASSERT_TRUE(showsPicture());
  Console& c = machine.console;
  // This cell has neighbours on every side, while (25, 80) below is the picture's last corner, so
  // an update is tried both in the middle and at the edge.
  c.placeCursor(12, 36);
  c.setColour(14, 4);
  c.print("Q", Separator::None);
  c.placeCursor(25, 80);
  c.print("Z", Separator::None);
  presentConsole();
  EXPECT_TRUE(showsPicture());
  machine.console.setScreenMode(ScreenMode::Graphics);
  machine.console.graphics().circle({160, 100}, 90, 2);
  presentConsole();
  EXPECT_TRUE(showsPicture());
}

TEST_F(WindowShown, ChangedCellsAloneBringItUpToDate) { changeCellsAndCheck(); }

TEST_F(WindowShown, ChangedCellsAloneBringItUpToDateWhenBlended) {
  // Here 640 picture pixels spread over 1024, a factor of 1.6, so they do not line up with the
  // window's pixels and a changed cell also alters blends beside it.
  resize(1366, 768);
  changeCellsAndCheck();
}

TEST_F(WindowShown, BellFlashesTheWholeAreaAndGoesAway) {
  drawTitle();
  presentConsole();
  window->bell();
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> shown = window->shownPixels(w, h);
  EXPECT_EQ(shown[0], 0x505050u);  // black under a third of white
  std::vector<Key> keys;
  // The flash has to end during this wait, with no new frame presented: the window restores the
  // picture by itself.
  window->waitInput(window->now() + 200ms, keys);
  EXPECT_TRUE(showsPicture());
}

}  // namespace
}  // namespace klovix
