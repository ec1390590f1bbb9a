#pragma once

#include <vector>

#include "console/music.hpp"
#include "console/speaker.hpp"

namespace klovix::testing {

// Stands still until the player waits and then jumps to the deadline, the
// way the headless backend's virtual clock does.
class FakeMusicClock : public MusicClock {
 public:
  TimePoint now() override { return now_; }
  void waitUntil(TimePoint deadline) override {
    waits.push_back(deadline);
    if (deadline > now_) now_ = deadline;
  }
  void advance(std::chrono::nanoseconds by) { now_ += by; }

  std::vector<TimePoint> waits;

 private:
  TimePoint now_{};
};

struct PlayedSegment {
  ToneSegment segment;
  TimePoint startsAt;
};

class RecordingSpeaker : public Speaker {
 public:
  void play(const ToneSegment& segment, TimePoint startsAt) override {
    played.push_back({segment, startsAt});
  }
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override {
    playedSamples.push_back({std::move(block), startsAt});
  }
  void silence(TimePoint now) override { silences.push_back(now); }
  void beep(TimePoint now) override { beeps.push_back(now); }

  std::vector<PlayedSegment> played;
  struct PlayedSamples {
    std::shared_ptr<const SampleBlock> block;
    TimePoint startsAt;
  };
  std::vector<PlayedSamples> playedSamples;
  std::vector<TimePoint> silences;
  std::vector<TimePoint> beeps;
};

// Time on the fake clock, counted from its start.
inline TimePoint at(std::chrono::nanoseconds sinceStart) { return TimePoint{} + sinceStart; }

}  // namespace klovix::testing
