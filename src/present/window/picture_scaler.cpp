#include "present/window/picture_scaler.hpp"

#include <algorithm>
#include <cstddef>

namespace klovix {

namespace {

constexpr int kWeightOne = 256;

std::uint32_t blend(std::uint32_t a, std::uint32_t b, int weightB) {
  if (weightB == 0 || a == b) return a;
  const std::uint32_t wa = kWeightOne - weightB;
  const std::uint32_t wb = weightB;
  const auto channel = [&](int shift) {
    const std::uint32_t ca = (a >> shift) & 0xFF;
    const std::uint32_t cb = (b >> shift) & 0xFF;
    return ((ca * wa + cb * wb + kWeightOne / 2) / kWeightOne) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

}  // namespace

std::vector<AxisTap> axisTaps(int sourcePx, int outputPx) {
  std::vector<AxisTap> taps(static_cast<std::size_t>(std::max(outputPx, 0)));
  // Positions are counted in units of 1 / (sourcePx * outputPx) of the
  // axis, so that every border falls on a whole number.
  const long long n = sourcePx;
  const long long m = outputPx;
  for (long long o = 0; o < m; ++o) {
    const long long from = o * n;      // the output pixel covers [from, to)
    const long long to = (o + 1) * n;  // of the source, in units of 1 / m
    const long long first = from / m;
    const long long last = std::min((to - 1) / m, n - 1);
    AxisTap& tap = taps[static_cast<std::size_t>(o)];
    tap.first = static_cast<int>(first);
    tap.second = static_cast<int>(last);
    if (last == first) continue;
    // Shown smaller than the source, an output pixel covers more than two
    // source pixels; the two at its ends stand for them, half each.
    const long long inLast = last == first + 1 ? to - last * m : (to - from) / 2;
    tap.weight = static_cast<int>((inLast * kWeightOne + (to - from) / 2) / (to - from));
    if (tap.weight == 0) tap.second = tap.first;
    if (tap.weight == kWeightOne) {
      tap.first = tap.second;
      tap.weight = 0;
    }
  }
  return taps;
}

void PictureScaler::resize(int widthPx, int heightPx) {
  widthPx_ = std::max(widthPx, 0);
  heightPx_ = std::max(heightPx, 0);
  columns_ = axisTaps(kPictureWidthPx, widthPx_);
  rows_ = axisTaps(kPictureHeightPx, heightPx_);
  out_.assign(static_cast<std::size_t>(widthPx_) * heightPx_, 0);
}

PixelRect PictureScaler::outputRectOf(const PixelRect& source) const {
  // One output pixel more on each side covers the blended borders.
  const auto span = [](int from, int to, int sourcePx, int outputPx, int& outFrom, int& outTo) {
    outFrom = std::max(0, static_cast<int>(static_cast<long long>(from) * outputPx / sourcePx) - 1);
    outTo = std::min(
        outputPx,
        static_cast<int>((static_cast<long long>(to) * outputPx + sourcePx - 1) / sourcePx) + 1);
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  span(source.x, source.x + source.w, kPictureWidthPx, widthPx_, x0, x1);
  span(source.y, source.y + source.h, kPictureHeightPx, heightPx_, y0, y1);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void PictureScaler::scale(std::span<const std::uint32_t> picture, const PixelRect& output) {
  const auto row = [&picture](int y) { return picture.data() + std::size_t(y) * kPictureWidthPx; };
  for (int y = output.y; y < output.y + output.h; ++y) {
    const AxisTap& v = rows_[static_cast<std::size_t>(y)];
    const std::uint32_t* top = row(v.first);
    const std::uint32_t* bottom = row(v.second);
    std::uint32_t* out = out_.data() + std::size_t(y) * widthPx_;
    for (int x = output.x; x < output.x + output.w; ++x) {
      const AxisTap& h = columns_[static_cast<std::size_t>(x)];
      const std::uint32_t upper = blend(top[h.first], top[h.second], h.weight);
      out[x] = v.weight == 0
                   ? upper
                   : blend(upper, blend(bottom[h.first], bottom[h.second], h.weight), v.weight);
    }
  }
}

}  // namespace klovix
