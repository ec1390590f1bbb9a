/*
 * Counts the samples that a duration needs and fills them with a square wave, carrying a time
 * remainder and a phase from call to call.
 */
#include "present/audio/square_wave.hpp"

#include <cmath>

namespace klovix {

namespace {
constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
}

std::size_t SquareWave::samplesFor(std::chrono::nanoseconds duration) {
  // At 22050 Hz, 1 ms is 22.05 samples: 22 are returned and 50,000,000 units kept, so the
  // twentieth such call returns 23.
  const std::int64_t units = duration.count() * sampleRate_ + leftoverUnits_;
  leftoverUnits_ = units % kNanosPerSecond;
  return static_cast<std::size_t>(units / kNanosPerSecond);
}

void SquareWave::render(double frequencyHz, std::int16_t* out, std::size_t count) {
  if (frequencyHz <= 0) {
    // Each tone after a silence starts on a rising edge.
    phase_ = 0;
    for (std::size_t i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  // The step is periods per sample: 800 Hz at 6400 gives 0.125, four samples high, then four low.
  const double step = frequencyHz / sampleRate_;
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = phase_ < 0.5 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    phase_ += step;
    phase_ -= std::floor(phase_);
  }
}

}  // namespace klovix
