#include "present/sound/speaker_factory.hpp"

#include "present/sound/deferred_speaker.hpp"
#include "present/sound/silent_speaker.hpp"
#include "present/sound/wav_speaker.hpp"

namespace klovix {

namespace {

constexpr std::string_view kWavPrefix = "wav:";

SoundSetup silent(std::string warning = {}) {
  return {std::make_unique<SilentSpeaker>(), BeepVia::TerminalBell, std::move(warning)};
}

SoundSetup sdlOrSilent(const SdlSpeakerOpener& openSdl, std::string warning = {}) {
  if (std::unique_ptr<Speaker> sdl = openSdl()) {
    return {std::move(sdl), BeepVia::Speaker, std::move(warning)};
  }
  // Having no audio device is ordinary (a server, a container), not worth a warning.
  return silent(std::move(warning));
}

}  // namespace

SoundSetup openSound(std::string_view setting, const SdlSpeakerOpener& openSdl) {
  if (setting.empty() || setting == "auto") return sdlOrSilent(openSdl);
  if (setting == "none") return silent();
  if (setting.starts_with(kWavPrefix)) {
    const std::string path(setting.substr(kWavPrefix.size()));
    if (std::unique_ptr<WavSpeaker> wav = WavSpeaker::create(path)) {
      return {std::move(wav), BeepVia::Speaker, {}};
    }
    return silent("KLOVIX_SOUND: cannot write the sound file " + path);
  }
  return sdlOrSilent(openSdl,
                     "KLOVIX_SOUND: unknown setting " + std::string(setting) + ", using auto");
}

SoundSetup openSoundDeferred(std::string_view setting, SdlSpeakerOpener openSdl,
                             DeferredSpeaker::Opening opening) {
  if (!setting.empty() && setting != "auto") return openSound(setting, openSdl);
  auto deferred = std::make_unique<DeferredSpeaker>(
      [openSdl = std::move(openSdl)] { return sdlOrSilent(openSdl); }, opening);
  SoundSetup setup{nullptr, BeepVia::Speaker, {}, deferred.get()};
  setup.speaker = std::move(deferred);
  return setup;
}

}  // namespace klovix
