#pragma once

#include "present/picture/picture_size.hpp"

namespace klovix {

// The 640x400 picture is shown at 4:3, in an area of 640x480 or a multiple.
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
