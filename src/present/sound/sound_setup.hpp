#pragma once

#include <memory>
#include <string>

#include "console/speaker.hpp"

namespace klovix {

class DeferredSpeaker;

// What the setting KLOVIX_SOUND asks for: the sound card (silent without
// one), silence, or everything the speaker sounds written to a WAV file.
struct SoundSetting {
  enum class Kind { Auto, None, Wav };
  Kind kind = Kind::Auto;
  std::string wavPath;  // for Wav
};

// The speaker the program runs with, and where its beep goes.
struct SoundSetup {
  std::unique_ptr<Speaker> speaker;
  BeepVia beepVia = BeepVia::TerminalBell;
  // Set when the audio device is still opening: its beep falls back to the
  // bell this speaker is given once the display exists.
  DeferredSpeaker* deferred = nullptr;
};

}  // namespace klovix
