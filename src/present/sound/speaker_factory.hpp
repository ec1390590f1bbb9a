#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "present/sound/deferred_speaker.hpp"
#include "present/sound/sound_setup.hpp"

namespace klovix {

// Opens the speaker on SDL2 audio: nullptr when there is no audio device.
using SdlSpeakerOpener = std::function<std::unique_ptr<Speaker>()>;

// Opens the speaker of the setting:
//   Auto  SDL2 audio, from `openSdl`; with no audio device the music keeps
//         its timing silently and the beep uses the terminal bell;
//   None  no sound from the speaker, the beep uses the terminal bell;
//   Wav   everything the speaker sounds, beep included, goes to the WAV
//         file; a path that cannot be written counts as None, with a line
//         for the user in `warnings`.
// Never fails: there is always a speaker.
SoundSetup openSound(const SoundSetting& setting, const SdlSpeakerOpener& openSdl,
                     std::vector<std::string>& warnings);

// The speaker of Auto whose audio device opens later (see DeferredSpeaker),
// at once on a thread of its own or when first needed; the beep then goes
// through the speaker, which hands it to the bell it is given when there is
// no device.
SoundSetup openSoundDeferred(SdlSpeakerOpener openSdl, DeferredSpeaker::Opening opening);

}  // namespace klovix
