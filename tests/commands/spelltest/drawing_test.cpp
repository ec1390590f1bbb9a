#include <gtest/gtest.h>

#include <algorithm>

#include "commands/spelltest/pause_probe.hpp"
#include "commands/spelltest/spelltest_fixture.hpp"

namespace klovix {
namespace {

using testing::pauseAt33;
using testing::PauseProbe;
using testing::SpellTest;

// With the time scale 1 every pause of the drill is recorded; at 33 MHz:
const std::string kCircle = "pause " + std::to_string(pauseAt33(175).count());
const std::string kBox = "pause " + std::to_string(pauseAt33(200).count());
const std::string kPause = "pause " + std::to_string(pauseAt33(6000).count());
const std::string kFlashLong = "pause " + std::to_string(pauseAt33(3300).count());
const std::string kFlashShort = "pause " + std::to_string(pauseAt33(1114).count());

// Pauses of the first turn, numbered from 1 in the whole run: 42 circles,
// the flash, 34 figures of the reward, the reward kept, the remaining count.
constexpr std::size_t kLastCircle = 42;
constexpr std::size_t kFlash = 43;
constexpr std::size_t kFirstFigure = 44;
constexpr std::size_t kRewardKept = 78;

class Drawing : public SpellTest {
 protected:
  Drawing() { writeList("WEEK1", {"CAT"}); }

  static int count(const GraphicsScreen& g, int colour, int x1, int y1, int x2, int y2) {
    int n = 0;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) n += g.pixel(x, y) == colour;
    }
    return n;
  }
  static int count(const GraphicsScreen& g, int colour) { return count(g, colour, 0, 0, 319, 199); }
};

std::vector<std::string> repeated(const std::string& event, std::size_t times) {
  return std::vector<std::string>(times, event);
}

TEST_F(Drawing, EveryTurnPausesAfterEachCircleAndBeforeEachFigure) {
  display.type(startKeys() + "CAT\rCAT\rk");
  runTest(1.0);
  const std::vector<std::string>& events = display.events();
  const auto first = std::find(events.begin(), events.end(), kCircle);
  ASSERT_NE(first, events.end());
  ASSERT_EQ(*(first - 1), "wait");  // the start screen's key

  std::vector<std::string> expected;
  for (const std::string& flash : {kFlashLong, kFlashShort}) {
    const auto circles = repeated(kCircle, 42);
    expected.insert(expected.end(), circles.begin(), circles.end());
    expected.push_back(flash);
    const auto answer = repeated("wait", 4);  // C, A, T, Enter
    expected.insert(expected.end(), answer.begin(), answer.end());
    const auto figures = repeated(kBox, 34);
    expected.insert(expected.end(), figures.begin(), figures.end());
    expected.push_back(kPause);  // the reward stays
    expected.push_back(kPause);  // the remaining count
  }
  ASSERT_LE(expected.size(), static_cast<std::size_t>(events.end() - first));
  EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())),
            expected);
}

TEST_F(Drawing, FlashIsLongWhileTheWordNeedsTwoAndShortWhenItNeedsOne) {
  // wrong (needed 2), right, wrong (needed 1), right, right: needed 2, 2, 1, 2, 1
  display.type(startKeys() + "X\rkCAT\rX\rkCAT\rCAT\rk");
  runTest(1.0);
  std::vector<std::string> flashes;
  int circlesInARow = 0;
  for (const std::string& event : display.events()) {
    if (circlesInARow == 42) flashes.push_back(event);
    circlesInARow = event == kCircle ? circlesInARow + 1 : 0;
  }
  EXPECT_EQ(flashes, (std::vector<std::string>{kFlashLong, kFlashLong, kFlashShort, kFlashLong,
                                               kFlashShort}));
}

TEST_F(Drawing, AnnouncementCirclesShrinkAroundTheirCentre) {
  PauseProbe probe(display);
  probe.keepGraphicsAt(23);  // after the circle of radius 100
  probe.keepGraphicsAt(kLastCircle);
  probe.keepGraphicsAt(kFlash);
  display.type(startKeys() + "CAT\rCAT\rk");
  runTest(1.0, &probe);

  const GraphicsScreen& radius100 = probe.graphicsAt(23);
  EXPECT_EQ(radius100.pixel(250, 100), 2);
  EXPECT_EQ(radius100.pixel(50, 100), 2);
  EXPECT_EQ(radius100.pixel(245, 100), 0);  // radius 95 comes after the pause
  EXPECT_EQ(count(radius100, 1) + count(radius100, 3), 0);

  const GraphicsScreen& allCircles = probe.graphicsAt(kLastCircle);
  for (int r = 5; r <= 165; r += 5) {
    EXPECT_EQ(allCircles.pixel(150 + r, 100), 2) << r;
    EXPECT_EQ(allCircles.pixel(150 + r - 2, 100), 0) << r;
  }

  // The word: rows 12 to 14 blanked across the circles, CAT in white at
  // column 18 of row 13.
  const GraphicsScreen& flash = probe.graphicsAt(kFlash);
  EXPECT_EQ(count(flash, 2, 0, 88, 319, 111), 0);
  EXPECT_GT(count(flash, 2, 0, 80, 319, 87), 0);
  EXPECT_EQ(count(flash, 3, 0, 88, 319, 95) + count(flash, 3, 0, 104, 319, 111), 0);
  for (int col = 18; col <= 20; ++col)
    EXPECT_GT(count(flash, 3, 8 * (col - 1), 96, 8 * col - 1, 103), 0) << col;
  EXPECT_EQ(count(flash, 3, 0, 96, 135, 103) + count(flash, 3, 160, 96, 319, 103), 0);
}

TEST_F(Drawing, RewardDrawsNestedFiguresThenVeryGood) {
  PauseProbe probe(display);
  probe.keepGraphicsAt(kFirstFigure);
  probe.keepGraphicsAt(kFirstFigure + 1);
  probe.keepGraphicsAt(kRewardKept);
  display.type(startKeys() + "CAT\rCAT\rk");
  runTest(1.0, &probe);

  // The screen is cleared for the reward, and its first pause comes before
  // the first figure.
  EXPECT_EQ(count(probe.graphicsAt(kFirstFigure), 0), 320 * 200);

  // The first figure shows only its centre lines: the whole width at y 99
  // and the whole height at x 160.
  const GraphicsScreen& cross = probe.graphicsAt(kFirstFigure + 1);
  EXPECT_EQ(count(cross, 2, 0, 99, 319, 99), 320);
  EXPECT_EQ(count(cross, 2, 160, 0, 160, 199), 200);
  EXPECT_EQ(count(cross, 2), 320 + 200 - 1);

  const GraphicsScreen& reward = probe.graphicsAt(kRewardKept);
  // The figures of r = 51 down to 24 lie wholly on the screen, and the text
  // covers none of their edges: each outline is whole.
  for (int r = 51; r >= 24; r -= 3) {
    const int left = 160 - 3 * r, right = 160 + 3 * r, top = 99 - r, bottom = 99 + r;
    EXPECT_EQ(count(reward, 2, left, top, right, top), right - left + 1) << r;
    EXPECT_EQ(count(reward, 2, left, bottom, right, bottom), right - left + 1) << r;
    EXPECT_EQ(count(reward, 2, left, top, left, bottom), bottom - top + 1) << r;
    EXPECT_EQ(count(reward, 2, right, top, right, bottom), bottom - top + 1) << r;
    EXPECT_EQ(reward.pixel(left + 1, top + 1), 0) << r;
  }
  // The centre lines outside the cleared field.
  EXPECT_EQ(count(reward, 2, 160, 0, 160, 79), 80);
  EXPECT_EQ(count(reward, 2, 0, 99, 95, 99), 96);
  // Blanks above and below the text, the text row in white only.
  EXPECT_EQ(count(reward, 2, 120, 80, 191, 95) + count(reward, 3, 120, 80, 191, 95), 0);
  EXPECT_EQ(count(reward, 2, 120, 104, 191, 119) + count(reward, 3, 120, 104, 191, 119), 0);
  EXPECT_EQ(count(reward, 2, 96, 96, 223, 103), 0);
  EXPECT_EQ(count(reward, 3, 96, 96, 127, 103), 0);  // the four leading blanks
  const int columnOfV = 17;
  EXPECT_GT(count(reward, 3, 8 * (columnOfV - 1), 96, 8 * columnOfV - 1, 103), 0);
  EXPECT_EQ(count(reward, 3), count(reward, 3, 96, 96, 223, 103));
}

}  // namespace
}  // namespace klovix
