#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "present/sound/sound_setup.hpp"

namespace klovix {

// Picks the speaker for the setting KLOVIX_SOUND:
//   "auto" or empty  SDL2 audio; with no audio device the music keeps its
//                    timing silently and the beep uses the terminal bell;
//   "none"           no sound from the speaker, the beep uses the terminal bell;
//   "wav:PATH"       everything the speaker sounds, beep included, goes to the
//                    WAV file PATH; a PATH that cannot be written counts as "none".
// An unknown setting counts as "auto". Never fails: there is always a speaker.
SoundSetup openSound(std::string_view setting);

// The same, except that the audio device of "auto" opens in the background
// (see DeferredSpeaker); the beep then always goes through the speaker.
SoundSetup openSoundInBackground(std::string_view setting);

}  // namespace klovix
