#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/speaker.hpp"
#include "present/audio/square_wave.hpp"
#include "present/audio/wav_writer.hpp"

namespace klovix {

// Records what the speaker sounds into a WAV file (44100 Hz, mono, 16-bit):
// the segments one after another as they were queued, pauses inside the music
// as silence. The quiet time between one stretch of music and the next is not
// written. Recorded sound (speech) goes in among the segments in the order it
// was queued. Music cut off by a silence ends in the file where it was cut, so
// the file holds what a listener would have heard.
class WavSpeaker : public Speaker {
 public:
  static constexpr int kSampleRate = 44100;

  // nullptr when `path` cannot be written.
  static std::unique_ptr<WavSpeaker> create(const std::string& path);
  // Writes whatever is still queued in full and completes the file.
  ~WavSpeaker() override;

  void play(const ToneSegment& segment, TimePoint startsAt) override;
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override;
  void silence(TimePoint now) override;
  void beep(TimePoint now) override;

 private:
  // A tone segment, or recorded samples (already at the file's rate) that
  // last `segment.duration`.
  struct Queued {
    ToneSegment segment;
    TimePoint startsAt;
    std::shared_ptr<const std::vector<std::int16_t>> recorded;
  };

  explicit WavSpeaker(std::unique_ptr<WavWriter> writer);
  // Writes the queued segments, the ones sounding at `cut` only up to it and
  // the ones after it not at all; with no cut, all of them in full.
  void writeQueued(std::optional<TimePoint> cut);
  void queue(Queued item);
  void write(const Queued& item, std::chrono::nanoseconds duration);

  std::unique_ptr<WavWriter> writer_;
  SquareWave wave_{kSampleRate};
  // Segments are held back until it is known how much of them sounded.
  std::deque<Queued> queued_;
};

}  // namespace klovix
