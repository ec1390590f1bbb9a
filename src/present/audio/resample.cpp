/*
 * Converts a block of samples to another rate by walking the output positions and blending the two
 * input samples around each one.
 */
#include "present/audio/resample.hpp"

#include <cmath>

namespace klovix {

std::shared_ptr<const std::vector<std::int16_t>> resampled(const SampleBlock& block,
                                                           int sampleRate) {
  auto out = std::make_shared<std::vector<std::int16_t>>();
  const std::vector<std::int16_t>& in = block.samples;
  // An empty block or a rate of zero or less gives an empty vector, never a null pointer, and
  // keeps the divisions below from dividing by zero.
  if (in.empty() || block.sampleRate <= 0 || sampleRate <= 0) return out;
  if (block.sampleRate == sampleRate) {
    *out = in;
    return out;
  }
  const auto count =
      static_cast<std::size_t>(static_cast<double>(in.size()) * sampleRate / block.sampleRate);
  out->reserve(count);
  const double step = static_cast<double>(block.sampleRate) / sampleRate;
  for (std::size_t i = 0; i < count; ++i) {
    const double at = static_cast<double>(i) * step;
    const auto left = static_cast<std::size_t>(at);
    // From 22050 to 44100 the step is 0.5, so output 3 lies at 1.5, halfway between inputs 1 and
    // 2. Past the last input, right stays on left and its value is repeated.
    const std::size_t right = left + 1 < in.size() ? left + 1 : left;
    const double frac = at - static_cast<double>(left);
    out->push_back(
        static_cast<std::int16_t>(std::lround(in[left] + (in[right] - in[left]) * frac)));
  }
  return out;
}

}  // namespace klovix
