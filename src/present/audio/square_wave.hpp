#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "console/speaker.hpp"

namespace klovix {

// The beep of every backend that sounds it itself: the classic 800 Hz for a
// quarter of a second.
inline constexpr ToneSegment kBeepTone{800.0, std::chrono::milliseconds(250)};

// Turns tone segments into 16-bit mono samples of a square wave, the hard
// on-off sound of a PC speaker. Keeps the wave's phase and the fraction of a
// sample left over between calls, so consecutive segments neither click nor
// drift from their durations.
class SquareWave {
 public:
  static constexpr std::int16_t kAmplitude = 8000;

  explicit SquareWave(int sampleRate) : sampleRate_(sampleRate) {}

  int sampleRate() const { return sampleRate_; }

  // The number of samples `duration` takes, counting on from the durations
  // asked for before.
  std::size_t samplesFor(std::chrono::nanoseconds duration);

  // Writes `count` samples of `frequencyHz` (0: silence) to `out`, going on
  // from where the previous call left the wave.
  void render(double frequencyHz, std::int16_t* out, std::size_t count);

 private:
  int sampleRate_;
  double phase_ = 0;                // of the wave, in periods, 0 <= phase_ < 1
  std::int64_t leftoverUnits_ = 0;  // a sample's fraction, in nanosecond-samples
};

}  // namespace klovix
