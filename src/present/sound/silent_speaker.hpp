#pragma once

#include "console/speaker.hpp"

namespace klovix {

// No sound at all. The music keeps its timing regardless, since the music
// player keeps the timeline itself.
class SilentSpeaker : public Speaker {
 public:
  void play(const ToneSegment&, TimePoint) override {}
  void playSamples(std::shared_ptr<const SampleBlock>, TimePoint) override {}
  void silence(TimePoint) override {}
  void beep(TimePoint) override {}
};

}  // namespace klovix
