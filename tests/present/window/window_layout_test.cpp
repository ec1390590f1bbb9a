/*
 * Checks arithmetic that needs no open window: where the picture lies in a window of a given size,
 * how large the window starts on a given desktop, and how moments fall into blink phases.
 */
#include "present/window/window_layout.hpp"

#include <gtest/gtest.h>

#include "present/picture/blink_phase.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;

struct AreaCase {
  int widthPx;
  int heightPx;
  PixelRect area;
};

TEST(PictureArea, IsTheLargest4To3AreaCentred) {
  // Odd sizes pin the rounding down: 500x500 gives a picture 375 high, and half of the 125 spare
  // rows is 62, so the odd row falls below it.
  const AreaCase cases[] = {
      {640, 480, {0, 0, 640, 480}},       {800, 600, {0, 0, 800, 600}},
      {1279, 959, {0, 0, 1278, 958}},     {1280, 960, {0, 0, 1280, 960}},
      {1366, 768, {171, 0, 1024, 768}},   {1920, 1080, {240, 0, 1440, 1080}},
      {3840, 2160, {480, 0, 2880, 2160}}, {1024, 1024, {0, 128, 1024, 768}},
      {320, 240, {0, 0, 320, 240}},       {500, 500, {0, 62, 500, 375}},
      {600, 300, {100, 0, 400, 300}},
  };
  for (const AreaCase& c : cases) {
    EXPECT_EQ(pictureArea(c.widthPx, c.heightPx), c.area) << c.widthPx << "x" << c.heightPx;
  }
}

TEST(InitialWindowScale, LeavesRoomForTheDesktopsPanels) {
  EXPECT_EQ(initialWindowScale(1024, 768), 1);
  EXPECT_EQ(initialWindowScale(1920, 1080), 2);
  EXPECT_EQ(initialWindowScale(1920, 1000), 1);
  EXPECT_EQ(initialWindowScale(3840, 2160), 4);
  EXPECT_EQ(initialWindowScale(320, 200), 1);
}

TEST(BlinkPhase, ChangesEveryQuarterSecond) {
  const TimePoint start{};
  EXPECT_EQ(blinkPhaseAt(start), BlinkPhase::Shown);
  EXPECT_EQ(blinkPhaseAt(start + 249ms), BlinkPhase::Shown);
  EXPECT_EQ(blinkPhaseAt(start + 250ms), BlinkPhase::Hidden);
  EXPECT_EQ(blinkPhaseAt(start + 499ms), BlinkPhase::Hidden);
  EXPECT_EQ(blinkPhaseAt(start + 500ms), BlinkPhase::Shown);
  // The next change is strictly later than the moment asked about: at exactly 250 ms it is 500 ms,
  // so sleeping until it makes progress.
  EXPECT_EQ(nextBlinkChange(start), start + 250ms);
  EXPECT_EQ(nextBlinkChange(start + 249ms), start + 250ms);
  EXPECT_EQ(nextBlinkChange(start + 250ms), start + 500ms);
}

}  // namespace
}  // namespace klovix
