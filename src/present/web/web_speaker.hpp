#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "console/speaker.hpp"
#include "present/audio/square_wave.hpp"

namespace klovix {

// The speaker on Web Audio: every segment becomes a buffer of the same
// square wave as the SDL speaker's, scheduled on the page's audio clock right
// after the one before it. The page opens its audio context on the first key
// (browsers allow sound only after a user gesture); what is played before
// that is not heard.
class WebSpeaker : public Speaker {
 public:
  void play(const ToneSegment& segment, TimePoint startsAt) override;
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override;
  void silence(TimePoint now) override;
  void beep(TimePoint now) override;

 private:
  // The wave at the audio context's rate; none while there is no context.
  SquareWave* waveAt(int sampleRate);

  std::optional<SquareWave> music_;
  std::optional<SquareWave> beepWave_;
  std::optional<TimePoint> musicEnd_;  // where the last queued segment ends
  std::vector<std::int16_t> samples_;
};

}  // namespace klovix
