#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "present/sound/deferred_speaker.hpp"
#include "present/sound/sound_setup.hpp"

namespace klovix {

// Opens the speaker on SDL2 audio: nullptr when there is no audio device.
using SdlSpeakerOpener = std::function<std::unique_ptr<Speaker>()>;

// Picks the speaker for the setting KLOVIX_SOUND:
//   "auto" or empty  SDL2 audio, from `openSdl`; with no audio device the
//                    music keeps its timing silently and the beep uses the
//                    terminal bell;
//   "none"           no sound from the speaker, the beep uses the terminal bell;
//   "wav:PATH"       everything the speaker sounds, beep included, goes to the
//                    WAV file PATH; a PATH that cannot be written counts as "none".
// An unknown setting counts as "auto". Never fails: there is always a speaker.
SoundSetup openSound(std::string_view setting, const SdlSpeakerOpener& openSdl);

// The same, except that the audio device of "auto" opens later (see
// DeferredSpeaker), at once on a thread of its own or when first needed; the
// beep then goes through the speaker, which hands it to the bell it is
// given when there is no device.
SoundSetup openSoundDeferred(std::string_view setting, SdlSpeakerOpener openSdl,
                             DeferredSpeaker::Opening opening);

}  // namespace klovix
