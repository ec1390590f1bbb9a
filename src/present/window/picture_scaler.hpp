#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "present/window/window_layout.hpp"

namespace klovix {

// How one output pixel of an axis is made from the picture's pixels: from
// `first`, or a blend of `first` and `second` where the output pixel straddles
// their border, `weight` being the share of `second` in 256ths.
struct AxisTap {
  int first = 0;
  int second = 0;
  int weight = 0;
  friend bool operator==(const AxisTap&, const AxisTap&) = default;
};

// The taps of an axis of `sourcePx` pixels shown in `outputPx` pixels. Each
// output pixel takes the colours of the source pixels it covers, in
// proportion: an output pixel inside one source pixel is that pixel's colour
// exactly, and only the one at each border is a blend. So every source row
// comes out equally thick (the same amount of ink, at most one soft pixel at
// each edge), strokes stay crisp, and a whole multiple is exact.
std::vector<AxisTap> axisTaps(int sourcePx, int outputPx);

// The 640x400 picture scaled to an area of the window, kept as 0xRRGGBB
// pixels row by row.
class PictureScaler {
 public:
  // Sets the output size and drops what was scaled before.
  void resize(int widthPx, int heightPx);
  int widthPx() const { return widthPx_; }
  int heightPx() const { return heightPx_; }
  const std::vector<std::uint32_t>& pixels() const { return out_; }

  // The output pixels that depend on the picture's pixels in `source`.
  PixelRect outputRectOf(const PixelRect& source) const;
  // Scales anew the output pixels of `output` from `picture`.
  void scale(std::span<const std::uint32_t> picture, const PixelRect& output);

 private:
  int widthPx_ = 0;
  int heightPx_ = 0;
  std::vector<AxisTap> columns_;
  std::vector<AxisTap> rows_;
  std::vector<std::uint32_t> out_;
};

}  // namespace klovix
