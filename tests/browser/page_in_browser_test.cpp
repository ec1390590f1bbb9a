/*
 * Draws the class page in a real browser and looks for the chart's line in the picture. The path
 * runs from the class command's HTML file through a Chromium screenshot to a buffer of RGB pixels,
 * where those near the line's colour are counted and their bounding box is measured. A machine
 * without Chromium, or where it cannot start, skips the test; a clean exit without a screenshot
 * fails it.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "teacher/class_fixture.hpp"
#include "teacher/renderers/svg_chart.hpp"

namespace klovix {
namespace {

using testing::ClassTest;

// Rows run from the top down without padding, three bytes to a pixel, so pixel (x, y) starts at (y
// * width + x) * 3.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

std::optional<Picture> readPng(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
  // Must be set before PNG_IMAGE_SIZE, which derives the buffer's size from it. libpng converts
  // the file's own pixel format to this one.
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

// Single quotes stop the shell from expanding anything inside, but the text itself must hold no
// single quote.
std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The class page as a browser draws it: headless Chromium takes a screenshot
// and the chart's line is looked for in its pixels.
TEST_F(ClassTest, PageShowsTheChartLineInABrowser) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
  const std::filesystem::path dir = dir_.path();
  // Only MAX, so the page has one chart and it sits on the first screen.
  for (const char* name : {"KIM.RPT", "LEE.RPT", "ZOE.RPT"}) std::filesystem::remove(dir / name);
  const std::string page = (dir / "class.html").string();
  ASSERT_EQ(run({"class", "--html", page}), 0) << err();

  const std::filesystem::path profile = dir / "profile";
  std::filesystem::create_directories(profile);
  const std::string shot = (dir / "shot.png").string();
  const std::string log = (dir / "chromium.log").string();
  // The browser's home and profile lie in the test's directory, so the user's own are left alone.
  // timeout ends a browser that hangs, and root needs --no-sandbox because Chromium refuses to
  // start its sandbox for that user.
  const std::string command =
      "HOME=" + quoted(dir.string()) + " timeout 90 chromium --headless --disable-gpu" +
      " --disable-quic --no-first-run --disable-background-networking" +
      " --disable-component-update --disable-sync --hide-scrollbars --disable-dev-shm-usage" +
      (::geteuid() == 0 ? " --no-sandbox" : "") + " --user-data-dir=" + quoted(profile.string()) +
      " --window-size=1000,900 --screenshot=" + quoted(shot) + " " + quoted("file://" + page) +
      " >" + quoted(log) + " 2>&1";
  const int status = std::system(command.c_str());
  // The picture decides, not the status: a browser that complains on exit but left a screenshot
  // still goes on to the pixel checks.
  if (!std::filesystem::exists(shot)) {
    if (status != 0) GTEST_SKIP() << "chromium cannot start here:\n" << slurp(log);
    FAIL() << "chromium ran but took no screenshot:\n" << slurp(log);
  }
  const std::optional<Picture> picture = readPng(shot);
  ASSERT_TRUE(picture) << "the screenshot is not a PNG";

  // The line's colour, which nothing else on the page has.
  const std::string hex(kChartLineColour.substr(1));
  const int want[3] = {std::stoi(hex.substr(0, 2), nullptr, 16),
                       std::stoi(hex.substr(2, 2), nullptr, 16),
                       std::stoi(hex.substr(4, 2), nullptr, 16)};
  // The box starts inside out, so the first match sets all four sides. Without a match right -
  // left stays negative and the width check fails too.
  int pixels = 0, left = picture->width, right = -1, top = picture->height, bottom = -1;
  for (int y = 0; y < picture->height; ++y) {
    for (int x = 0; x < picture->width; ++x) {
      const unsigned char* p =
          &picture->rgb[(static_cast<std::size_t>(y) * picture->width + x) * 3];
      bool match = true;
      // Each channel may differ by 12, so a wanted 200 takes 188 to 212. Edge pixels blended
      // further into the background are not counted.
      for (int c = 0; c < 3; ++c) match = match && std::abs(p[c] - want[c]) <= 12;
      if (!match) continue;
      ++pixels;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  // MAX's line runs across the chart from 50 up to 100 and down to 45.
  EXPECT_GT(pixels, 1000) << "the chart's line is not in the screenshot";
  // A line squeezed into a corner or drawn flat could have enough pixels, so its extent is checked
  // as well.
  EXPECT_GT(right - left, 400);
  EXPECT_GT(bottom - top, 120);
}

}  // namespace
}  // namespace klovix
