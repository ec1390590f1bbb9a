#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/speaker.hpp"

namespace klovix {

// The speaker the program runs with, and where its beep goes.
struct SoundSetup {
  std::unique_ptr<Speaker> speaker;
  BeepVia beepVia = BeepVia::TerminalBell;
  // Why the setting could not be had as asked, for the user; empty when it was.
  std::string warning;
};

// Picks the speaker for the setting KLOVIX_SOUND:
//   "auto" or empty  SDL2 audio; with no audio device the music keeps its
//                    timing silently and the beep uses the terminal bell;
//   "none"           no sound from the speaker, the beep uses the terminal bell;
//   "wav:PATH"       everything the speaker sounds, beep included, goes to the
//                    WAV file PATH; a PATH that cannot be written counts as "none".
// An unknown setting counts as "auto". Never fails: there is always a speaker.
SoundSetup openSound(std::string_view setting);

}  // namespace klovix
