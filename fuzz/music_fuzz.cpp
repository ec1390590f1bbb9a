// The music notation: read on its own, and played by the player on a fake
// clock. Each line of the input is one play, so settings carry from one
// play to the next as they do in the program.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "console/failure.hpp"
#include "console/music.hpp"
#include "console/speaker.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::ErrorCode;
using klovix::Failure;
using klovix::MusicSettings;
using klovix::TimePoint;
using klovix::fuzzing::require;
using std::chrono::nanoseconds;

// A whole note at the slowest tempo lasts 7.5 s, and its dots together add
// less than that again.
constexpr nanoseconds kLongestSound = std::chrono::seconds(15);

void checkSettings(const MusicSettings& s) {
  require(s.tempo >= 32 && s.tempo <= 255, "the tempo stays in 32-255");
  require(s.length >= 1 && s.length <= 64, "the length stays in 1-64");
  require(s.octave >= 0 && s.octave <= 6, "the octave stays in 0-6");
}

void checkSound(const klovix::MusicSound& sound) {
  require(sound.duration > nanoseconds(0) && sound.duration <= kLongestSound,
          "a sound lasts a sensible time");
  if (sound.frequencyHz == 0) return;
  require(std::isfinite(sound.frequencyHz), "a note has a finite frequency");
  require(sound.frequencyHz >= klovix::noteFrequencyHz(0, 0) * 0.999 &&
              sound.frequencyHz <= klovix::noteFrequencyHz(6, 11) * 1.001,
          "a note lies within octaves 0-6");
}

// Jumps to each deadline it is asked to wait for.
class FakeClock : public klovix::MusicClock {
 public:
  TimePoint now() override { return now_; }
  void waitUntil(TimePoint deadline) override {
    if (deadline > now_) now_ = deadline;
  }

 private:
  TimePoint now_{};
};

// Checks that the segments it is given follow one another without overlap
// and never start in the past.
class CheckingSpeaker : public klovix::Speaker {
 public:
  explicit CheckingSpeaker(klovix::MusicClock& clock) : clock_(clock) {}

  void play(const klovix::ToneSegment& segment, TimePoint startsAt) override {
    require(segment.duration >= nanoseconds(0), "a segment has no negative length");
    require(startsAt >= clock_.now(), "a segment does not start in the past");
    require(startsAt >= previousEnd_, "segments do not overlap");
    previousEnd_ = startsAt + segment.duration;
  }
  void playSamples(std::shared_ptr<const klovix::SampleBlock> block, TimePoint startsAt) override {
    play({0, block->duration()}, startsAt);
  }
  void silence(TimePoint) override { previousEnd_ = TimePoint{}; }
  void beep(TimePoint) override {}

 private:
  klovix::MusicClock& clock_;
  TimePoint previousEnd_{};
};

void checkReading(std::string_view notation) {
  MusicSettings settings;
  try {
    klovix::readMusic(notation, settings, [&](const klovix::MusicSound& sound) {
      checkSound(sound);
      checkSettings(settings);
    });
  } catch (const Failure& failure) {
    require(failure.code == ErrorCode::IllegalFunctionCall, "a bad notation fails with code 5");
  }
  checkSettings(settings);
}

void checkPlaying(std::string_view input) {
  FakeClock clock;
  CheckingSpeaker speaker(clock);
  klovix::MusicPlayer player(speaker, clock);
  while (!input.empty()) {
    const std::size_t end = std::min(input.find('\n'), input.size());
    try {
      player.play(input.substr(0, end));
    } catch (const Failure& failure) {
      require(failure.code == ErrorCode::IllegalFunctionCall, "a bad notation fails with code 5");
    }
    checkSettings(player.settings());
    require(player.queuedSegments() <= klovix::MusicPlayer::kQueueSegments,
            "the queue holds at most 38 segments");
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  player.waitUntilFinished();
  require(player.queuedSegments() == 0, "nothing is queued after the music has finished");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkReading(input);
  checkPlaying(input);
  return 0;
}
