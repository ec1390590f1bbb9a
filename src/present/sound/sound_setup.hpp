#pragma once

#include <memory>
#include <string>

#include "console/speaker.hpp"

namespace klovix {

class DeferredSpeaker;

// The speaker the program runs with, and where its beep goes.
struct SoundSetup {
  std::unique_ptr<Speaker> speaker;
  BeepVia beepVia = BeepVia::TerminalBell;
  // Why the setting could not be had as asked, for the user; empty when it was.
  std::string warning;
  // Set when the audio device is still opening: its beep falls back to the
  // bell this speaker is given once the display exists.
  DeferredSpeaker* deferred = nullptr;
};

}  // namespace klovix
