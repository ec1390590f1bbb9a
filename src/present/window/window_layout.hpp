#pragma once

namespace klovix {

// The picture the window shows is 640x400 pixels, the size of the 80-column
// text screen in 8x16 glyphs and of the graphics screen doubled. The screens
// it imitates showed that picture on a 4:3 tube, so its pixels were 1.2 times
// as tall as wide; circles drawn with the graphics screen's aspect are round
// only when it is shown at 4:3 again.
inline constexpr int kPictureWidthPx = 640;
inline constexpr int kPictureHeightPx = 400;
inline constexpr int kAreaWidthPx = 640;
inline constexpr int kAreaHeightPx = 480;

struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Where the picture goes in an output of `widthPx` x `heightPx`: the largest
// 4:3 area that fits, centred, the rest left black.
PixelRect pictureArea(int widthPx, int heightPx);

// The whole multiple of 640x480 that a new window takes, the largest that
// fits in a desktop area of `widthPx` x `heightPx`; at least 1.
int initialWindowScale(int widthPx, int heightPx);

}  // namespace klovix
