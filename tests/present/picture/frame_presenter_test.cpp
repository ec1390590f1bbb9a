#include "present/picture/frame_presenter.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/text_screen.hpp"
#include "present/picture/blink_phase.hpp"
#include "present/picture/frame_renderer.hpp"
#include "present/picture/picture_size.hpp"

namespace klovix {
namespace {

using std::chrono::milliseconds;

constexpr int kBlinkingWhite = 16 + 7;

// The start of a Shown phase, and the Hidden phase after it.
const TimePoint kShown = TimePoint{} + kBlinkPhaseLength * 40;
const TimePoint kHidden = kShown + kBlinkPhaseLength;

std::vector<std::uint32_t> wholeRender(const Frame& frame, BlinkPhase phase) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx);
  renderFrame(frame, phase, picture);
  return picture;
}

// A screen with `blinking` blinking letters on row 3 and a visible cursor on
// row 20.
struct BlinkingScreen {
  explicit BlinkingScreen(int blinking) {
    screen.print("steady text", Separator::None);
    for (int col = 1; col <= blinking; ++col) {
      Cell& cell = screen.cellAt(3 + (col - 1) / 80, 1 + (col - 1) % 80);
      cell.ch = 'B';
      cell.fg = kBlinkingWhite;
    }
    screen.touch();
    frame.text = &screen;
    frame.cursorVisible = true;
    frame.cursorRow = 20;
    frame.cursorCol = 5;
  }
  TextScreen screen;
  Frame frame;
};

// A phase change draws only the rows of the blinking cells and the cursor
// while they are few, the whole picture past that; either way the picture is
// the frame drawn whole in the new phase.
TEST(FramePresenter, BlinkPhaseRedrawsWhatBlinksAndMatchesAWholeDrawing) {
  struct Case {
    int blinking;
    int firstRow;
    int endRow;
  };
  const Case cases[] = {
      {3, 2 * 16, 20 * 16},        // row 3 to the cursor's row 20
      {200, 0, kPictureHeightPx},  // too many cells: all of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blinking);
    BlinkingScreen s(c.blinking);
    FramePresenter presenter;
    presenter.keep(s.frame);
    const FramePresenter::Changes first = presenter.redrawAt(kShown);
    EXPECT_TRUE(first.picture);
    EXPECT_EQ(first.endRow, kPictureHeightPx);
    EXPECT_EQ(presenter.picture(), wholeRender(s.frame, BlinkPhase::Shown));

    const FramePresenter::Changes blink = presenter.redrawAt(kHidden);
    EXPECT_TRUE(blink.picture);
    EXPECT_FALSE(blink.flash);
    EXPECT_EQ(blink.firstRow, c.firstRow);
    EXPECT_EQ(blink.endRow, c.endRow);
    EXPECT_EQ(presenter.picture(), wholeRender(s.frame, BlinkPhase::Hidden));

    // Nothing to do within the phase; the wait wakes at its end.
    EXPECT_FALSE(presenter.redrawAt(kHidden + milliseconds(100)).any());
    EXPECT_EQ(presenter.nextWake(std::nullopt, kHidden), kHidden + kBlinkPhaseLength);
    EXPECT_EQ(presenter.renderCount(), 2U);
  }
}

TEST(FramePresenter, SteadyFrameWakesOnlyForTheDeadlineAndTheFlash) {
  TextScreen screen;
  screen.print("no blinking here", Separator::None);
  Frame frame;
  frame.text = &screen;
  FramePresenter presenter;
  presenter.keep(frame);
  presenter.redrawAt(kShown);
  EXPECT_FALSE(presenter.redrawAt(kHidden).any());
  EXPECT_EQ(presenter.nextWake(std::nullopt, kHidden), std::nullopt);
  const TimePoint deadline = kHidden + milliseconds(500);
  EXPECT_EQ(presenter.nextWake(deadline, kHidden), deadline);

  // The bell's flash begins and ends as changes of its own, and the wait
  // wakes for its end before the deadline.
  presenter.flashFrom(kHidden);
  const FramePresenter::Changes on = presenter.redrawAt(kHidden);
  EXPECT_TRUE(on.flash);
  EXPECT_FALSE(on.picture);
  EXPECT_TRUE(presenter.flashShown());
  EXPECT_EQ(presenter.nextWake(deadline, kHidden), kHidden + milliseconds(120));
  EXPECT_FALSE(presenter.redrawAt(kHidden + milliseconds(119)).any());
  EXPECT_TRUE(presenter.redrawAt(kHidden + milliseconds(120)).flash);
  EXPECT_FALSE(presenter.flashShown());
  EXPECT_EQ(presenter.nextWake(deadline, kHidden + milliseconds(120)), deadline);
}

}  // namespace
}  // namespace klovix
