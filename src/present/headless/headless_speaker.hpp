#pragma once

#include <vector>

#include "console/speaker.hpp"

namespace klovix {

// A speaker without a device: it records every segment it is given, with the
// time it starts on the console's clock, every block of recorded sound, and
// every silence and beep.
class HeadlessSpeaker : public Speaker {
 public:
  struct Played {
    ToneSegment segment;
    TimePoint startsAt;
  };

  struct PlayedSamples {
    std::shared_ptr<const SampleBlock> block;
    TimePoint startsAt;
  };

  const std::vector<Played>& played() const { return played_; }
  const std::vector<PlayedSamples>& playedSamples() const { return playedSamples_; }
  int silences() const { return silences_; }
  int beeps() const { return beeps_; }

  void play(const ToneSegment& segment, TimePoint startsAt) override {
    played_.push_back({segment, startsAt});
  }
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override {
    playedSamples_.push_back({std::move(block), startsAt});
  }
  void silence(TimePoint) override { ++silences_; }
  void beep(TimePoint) override { ++beeps_; }

 private:
  std::vector<Played> played_;
  std::vector<PlayedSamples> playedSamples_;
  int silences_ = 0;
  int beeps_ = 0;
};

}  // namespace klovix
