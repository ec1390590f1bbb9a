#pragma once

#include <functional>
#include <future>
#include <memory>

#include "console/speaker.hpp"
#include "present/sound/sound_setup.hpp"

namespace klovix {

// The audio device opened later than the program starts, so that the first
// screen does not wait for the sound system (which can take tens of
// milliseconds on a machine without a sound card), or so that a session that
// never sounds a note never loads the sound system at all. With no device,
// the beep goes to the bell it is given.
class DeferredSpeaker : public Speaker {
 public:
  enum class Opening {
    // At once, on a thread of its own; the first call that needs the device
    // waits for the opening to finish.
    InBackground,
    // On the program's thread, by the first call that needs the device.
    OnFirstUse,
  };

  DeferredSpeaker(std::function<SoundSetup()> open, Opening opening);
  ~DeferredSpeaker() override;

  // Where the beep goes when no audio device could be opened.
  void setBell(std::function<void()> bell) { bell_ = std::move(bell); }

  void play(const ToneSegment& segment, TimePoint startsAt) override;
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override;
  void silence(TimePoint now) override;
  void beep(TimePoint now) override;

 private:
  SoundSetup& ready();

  std::function<SoundSetup()> open_;
  std::future<SoundSetup> opening_;
  std::unique_ptr<SoundSetup> setup_;
  std::function<void()> bell_;
};

}  // namespace klovix
