#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "console/speaker.hpp"
#include "present/sound/square_wave.hpp"

namespace klovix {

// The speaker on SDL2 audio: a square wave, fed from SDL's audio thread out
// of a queue of segments that the program's thread fills. The beep sounds
// over the music rather than after it, so it never shifts the music's timing.
class SdlSpeaker : public Speaker {
 public:
  // Opens the default audio device; nullptr when SDL has none (no sound
  // card, no sound server, or SDL_AUDIODRIVER names a driver that is absent).
  static std::unique_ptr<SdlSpeaker> open();
  // Stops the audio thread and closes the device.
  ~SdlSpeaker() override;
  SdlSpeaker(const SdlSpeaker&) = delete;
  SdlSpeaker& operator=(const SdlSpeaker&) = delete;

  void play(const ToneSegment& segment, TimePoint startsAt) override;
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override;
  void silence(TimePoint now) override;
  void beep(TimePoint now) override;

  // Called on SDL's audio thread for every buffer it needs.
  void fill(std::int16_t* out, std::size_t count);

 private:
  // A tone, or recorded samples at the device's rate when `recorded` is set.
  struct Queued {
    double frequencyHz;
    std::size_t samplesLeft;
    std::shared_ptr<const std::vector<std::int16_t>> recorded;
  };

  SdlSpeaker() = default;
  bool openDevice();

  std::uint32_t device_ = 0;
  std::mutex mutex_;  // guards everything below, shared with the audio thread
  SquareWave music_{44100};
  SquareWave beepWave_{44100};
  std::deque<Queued> queue_;
  std::size_t beepSamplesLeft_ = 0;
};

}  // namespace klovix
