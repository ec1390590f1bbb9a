#pragma once

#include <functional>
#include <future>
#include <memory>

#include "console/speaker.hpp"
#include "present/sound/sound_setup.hpp"

namespace klovix {

// The audio device opened on a thread of its own, so the program's first
// screen does not wait for the sound system to start (which can take tens of
// milliseconds on a machine without a sound card). The first call that needs
// the device waits for the opening to finish. With no device, the beep goes
// to the bell it is given.
class DeferredSpeaker : public Speaker {
 public:
  explicit DeferredSpeaker(std::function<SoundSetup()> open);
  ~DeferredSpeaker() override;

  // Where the beep goes when no audio device could be opened.
  void setBell(std::function<void()> bell) { bell_ = std::move(bell); }

  void play(const ToneSegment& segment, TimePoint startsAt) override;
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override;
  void silence(TimePoint now) override;
  void beep(TimePoint now) override;

 private:
  SoundSetup& ready();

  std::future<SoundSetup> opening_;
  std::unique_ptr<SoundSetup> setup_;
  std::function<void()> bell_;
};

}  // namespace klovix
