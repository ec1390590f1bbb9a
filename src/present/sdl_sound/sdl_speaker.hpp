#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "console/speaker.hpp"
#include "present/audio/square_wave.hpp"

namespace klovix {

// The speaker on SDL2 audio: a square wave, fed from SDL's audio thread out
// of a queue of segments that the program's thread fills. The beep sounds
// over the music rather than after it, so it never shifts the music's timing.
//
// An open SDL device wakes its audio thread for every buffer even when it is
// paused, so the device is closed once it has been silent for kIdleClose
// and opened again by the next segment or beep, which takes a millisecond or
// two; a program waiting at a menu is then not woken at all.
class SdlSpeaker : public Speaker {
 public:
  static constexpr std::chrono::milliseconds kIdleClose{1000};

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

  // Whether the device is open now.
  bool deviceOpen();

 private:
  // A tone, or recorded samples at the device's rate when `recorded` is set.
  struct Queued {
    double frequencyHz;
    std::size_t samplesLeft;
    std::shared_ptr<const std::vector<std::int16_t>> recorded;
  };

  SdlSpeaker() = default;
  bool openDevice();
  void ensureOpen();
  void closeWhenIdle();

  // Guards opening and closing the device; never taken by the audio thread,
  // since closing waits for it.
  std::mutex deviceMutex_;
  std::uint32_t device_ = 0;
  int sampleRate_ = 44100;
  std::thread closer_;

  std::mutex mutex_;  // guards everything below, shared with the audio thread
  std::condition_variable idleChanged_;
  SquareWave music_{44100};
  SquareWave beepWave_{44100};
  std::deque<Queued> queue_;
  std::size_t beepSamplesLeft_ = 0;
  // Since when nothing has sounded, while nothing does.
  std::optional<MonoClock::time_point> idleSince_;
  // Set while the device is being closed, so that the audio thread no longer
  // takes from the queue what a reopened device is to sound.
  bool closing_ = false;
  bool stopping_ = false;
};

}  // namespace klovix
