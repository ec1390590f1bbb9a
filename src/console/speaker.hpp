#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/display.hpp"

namespace klovix {

// One piece of sound as the music player hands it to the speaker: a square
// tone of `frequencyHz`, or silence when the frequency is 0.
struct ToneSegment {
  double frequencyHz = 0;
  std::chrono::nanoseconds duration{0};
  friend bool operator==(const ToneSegment&, const ToneSegment&) = default;
};

// A stretch of recorded sound, such as a synthesised word: 16-bit mono
// samples at `sampleRate` samples a second.
struct SampleBlock {
  int sampleRate = 0;
  std::vector<std::int16_t> samples;

  std::chrono::nanoseconds duration() const {
    if (sampleRate <= 0) return std::chrono::nanoseconds(0);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(samples.size()) * 1'000'000'000 /
                                    sampleRate);
  }
};

// How the console's beep reaches the user: through the speaker, or, when no
// audio device could be opened, through the terminal's own bell.
enum class BeepVia { Speaker, TerminalBell };

// The sound backend. It only renders sound: the music player keeps the
// timeline (when each segment starts and ends, how full the queue is) on the
// console's monotonic clock, so every backend, and none at all, behaves the
// same to the program. All calls come from the program's one thread; a
// backend that renders on a thread of its own guards its queue itself. None
// throws: a backend that loses its device goes on silently.
class Speaker {
 public:
  virtual ~Speaker() = default;

  // Queues `segment` to sound after everything queued before it. `startsAt`
  // is when the music player's timeline has it begin: the end of the previous
  // segment, or the current time when the music had fallen silent. Segments
  // arrive in order of `startsAt`, never overlapping. Returns at once; may
  // block only briefly on a lock shared with an audio thread.
  virtual void play(const ToneSegment& segment, TimePoint startsAt) = 0;

  // Queues `block` to sound after everything queued before it, tone segments
  // included, under the same contract as play(). The speaker keeps the block
  // for as long as it needs it.
  virtual void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) = 0;

  // Stops all sound at `now` and drops every queued segment, including the
  // one sounding. Called when the console discards its state and when the
  // music player goes away. Returns at once.
  virtual void silence(TimePoint now) = 0;

  // Sounds the beep at `now`. The console calls it only once the music has
  // finished. Returns at once; the beep sounds on by itself.
  virtual void beep(TimePoint now) = 0;
};

}  // namespace klovix
