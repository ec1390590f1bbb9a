#include "present/window/window_layout.hpp"

#include <algorithm>

namespace klovix {

PixelRect pictureArea(int widthPx, int heightPx) {
  const int w = std::max(0, std::min(widthPx, heightPx * 4 / 3));
  const int h = w * 3 / 4;
  return {(widthPx - w) / 2, (heightPx - h) / 2, w, h};
}

int initialWindowScale(int widthPx, int heightPx) {
  // Room for the title bar and the panels, which the usable area may not
  // have subtracted yet.
  constexpr int kDecorationPx = 64;
  return std::max(1, pictureArea(widthPx, heightPx - kDecorationPx).w / kAreaWidthPx);
}

}  // namespace klovix
