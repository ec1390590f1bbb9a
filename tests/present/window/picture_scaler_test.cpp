#include "present/window/picture_scaler.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "present/window/window_layout.hpp"

namespace klovix {
namespace {

// The window sizes the picture is checked at: a whole multiple, the common
// desktop and laptop sizes, and full HD.
struct Size {
  int widthPx;
  int heightPx;
};
constexpr Size kSizes[] = {{640, 480},  {800, 600},  {1024, 768},
                           {1280, 960}, {1366, 768}, {1920, 1080}};

// Every source pixel gets the same amount of the output (the same
// thickness), and only an output pixel across a border is a blend, at most
// one at each end of a source pixel.
void expectEvenAndCrisp(int sourcePx, int outputPx) {
  const std::vector<AxisTap> taps = axisTaps(sourcePx, outputPx);
  ASSERT_EQ(taps.size(), static_cast<std::size_t>(outputPx));
  std::vector<double> ink(static_cast<std::size_t>(sourcePx), 0.0);
  std::vector<int> blends(static_cast<std::size_t>(sourcePx), 0);
  for (const AxisTap& tap : taps) {
    ASSERT_LE(tap.first, tap.second);
    ASSERT_LE(tap.second, tap.first + 1);
    ink[tap.first] += (256 - tap.weight) / 256.0;
    ink[tap.second] += tap.weight / 256.0;
    if (tap.weight != 0) {
      ++blends[tap.first];
      ++blends[tap.second];
    }
  }
  const double scale = static_cast<double>(outputPx) / sourcePx;
  for (int i = 0; i < sourcePx; ++i) {
    ASSERT_NEAR(ink[i], scale, 2.0 / 256) << sourcePx << " -> " << outputPx << ", pixel " << i;
    ASSERT_LE(blends[i], 2) << sourcePx << " -> " << outputPx << ", pixel " << i;
  }
}

TEST(AxisTaps, EveryPixelKeepsItsThicknessAtEverySize) {
  for (const Size& size : kSizes) {
    const PixelRect area = pictureArea(size.widthPx, size.heightPx);
    expectEvenAndCrisp(kPictureWidthPx, area.w);
    expectEvenAndCrisp(kPictureHeightPx, area.h);
  }
}

TEST(AxisTaps, WholeMultiplesAreExact) {
  for (int multiple : {1, 2, 3}) {
    const std::vector<AxisTap> taps = axisTaps(kPictureWidthPx, kPictureWidthPx * multiple);
    for (std::size_t o = 0; o < taps.size(); ++o) {
      ASSERT_EQ(taps[o], (AxisTap{int(o) / multiple, int(o) / multiple, 0}))
          << multiple << " " << o;
    }
  }
}

TEST(AxisTaps, SmallerThanTheSourceBlendsTheCoveredPixels) {
  const std::vector<AxisTap> taps = axisTaps(640, 320);
  EXPECT_EQ(taps[0], (AxisTap{0, 1, 128}));
  EXPECT_EQ(taps[319], (AxisTap{638, 639, 128}));
}

// A one-pixel stroke across the picture, both ways, at each size: each
// output row or column is black, the stroke's colour, or one blend at an
// edge, and the stroke is as thick as the scale.
TEST(PictureScaler, OnePixelStrokesStayCrispAtEverySize) {
  constexpr std::uint32_t kLit = 0xFFFFFF;
  std::vector<std::uint32_t> picture(std::size_t{kPictureWidthPx} * kPictureHeightPx, 0);
  constexpr int kRow = 201;
  constexpr int kCol = 333;
  for (int x = 0; x < kPictureWidthPx; ++x) picture[std::size_t(kRow) * kPictureWidthPx + x] = kLit;
  for (int y = 0; y < kPictureHeightPx; ++y)
    picture[std::size_t(y) * kPictureWidthPx + kCol] = kLit;

  for (const Size& size : kSizes) {
    const PixelRect area = pictureArea(size.widthPx, size.heightPx);
    PictureScaler scaler;
    scaler.resize(area.w, area.h);
    scaler.scale(picture, {0, 0, area.w, area.h});
    const auto at = [&](int x, int y) {
      return scaler.pixels()[std::size_t(y) * area.w + x] & 0xFF;
    };
    const auto measure = [](auto level, int count, double& ink, int& soft) {
      ink = 0;
      soft = 0;
      for (int i = 0; i < count; ++i) {
        const unsigned v = level(i);
        ink += v / 255.0;
        soft += v != 0 && v != 0xFF;
      }
    };
    double ink = 0;
    int soft = 0;
    measure([&](int y) { return at(10, y); }, area.h, ink, soft);  // down across the row
    EXPECT_NEAR(ink, area.h / 400.0, 0.02) << size.widthPx << "x" << size.heightPx;
    EXPECT_LE(soft, 2) << size.widthPx << "x" << size.heightPx;
    measure([&](int x) { return at(x, 10); }, area.w, ink, soft);  // along, across the column
    EXPECT_NEAR(ink, area.w / 640.0, 0.02) << size.widthPx << "x" << size.heightPx;
    EXPECT_LE(soft, area.w % 640 == 0 ? 0 : 2) << size.widthPx << "x" << size.heightPx;
  }
}

}  // namespace
}  // namespace klovix
