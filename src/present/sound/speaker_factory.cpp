/*
 * Pairs each speaker with the route its beep takes, so that a silent speaker leaves the beep to
 * the terminal bell.
 */
#include "present/sound/speaker_factory.hpp"

#include "present/sound/deferred_speaker.hpp"
#include "present/sound/silent_speaker.hpp"
#include "present/sound/wav_speaker.hpp"

namespace klovix {

namespace {

SoundSetup silent() { return {std::make_unique<SilentSpeaker>(), BeepVia::TerminalBell}; }

SoundSetup sdlOrSilent(const SdlSpeakerOpener& openSdl) {
  if (std::unique_ptr<Speaker> sdl = openSdl()) return {std::move(sdl), BeepVia::Speaker};
  // Having no audio device is ordinary (a server, a container), not worth a warning.
  return silent();
}

}  // namespace

SoundSetup openSound(const SoundSetting& setting, const SdlSpeakerOpener& openSdl,
                     std::vector<std::string>& warnings) {
  switch (setting.kind) {
    case SoundSetting::Kind::Auto: return sdlOrSilent(openSdl);
    case SoundSetting::Kind::None: return silent();
    case SoundSetting::Kind::Wav: break;
  }
  if (std::unique_ptr<WavSpeaker> wav = WavSpeaker::create(setting.wavPath)) {
    return {std::move(wav), BeepVia::Speaker};
  }
  warnings.push_back("KLOVIX_SOUND: cannot write the sound file " + setting.wavPath);
  return silent();
}

SoundSetup openSoundDeferred(SdlSpeakerOpener openSdl, DeferredSpeaker::Opening opening) {
  // The closure owns the opener, since it can run after this function has returned.
  auto deferred = std::make_unique<DeferredSpeaker>(
      [openSdl = std::move(openSdl)] { return sdlOrSilent(openSdl); }, opening);
  // The pointer is taken before the move empties `deferred`, and is valid while setup.speaker owns
  // the object. The route is Speaker even without a device, because DeferredSpeaker::beep checks
  // the opened setup and rings the bell itself.
  SoundSetup setup{nullptr, BeepVia::Speaker, deferred.get()};
  setup.speaker = std::move(deferred);
  return setup;
}

}  // namespace klovix
