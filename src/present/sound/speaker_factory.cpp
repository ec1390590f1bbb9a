#include "present/sound/speaker_factory.hpp"

#include "present/sound/deferred_speaker.hpp"
#include "present/sound/sdl_speaker.hpp"
#include "present/sound/silent_speaker.hpp"
#include "present/sound/wav_speaker.hpp"

namespace klovix {

namespace {

constexpr std::string_view kWavPrefix = "wav:";

SoundSetup silent(std::string warning = {}) {
  return {std::make_unique<SilentSpeaker>(), BeepVia::TerminalBell, std::move(warning)};
}

SoundSetup sdlOrSilent(std::string warning = {}) {
  if (std::unique_ptr<SdlSpeaker> sdl = SdlSpeaker::open()) {
    return {std::move(sdl), BeepVia::Speaker, std::move(warning)};
  }
  // Having no audio device is ordinary (a server, a container), not worth a warning.
  return silent(std::move(warning));
}

}  // namespace

SoundSetup openSound(std::string_view setting) {
  if (setting.empty() || setting == "auto") return sdlOrSilent();
  if (setting == "none") return silent();
  if (setting.starts_with(kWavPrefix)) {
    const std::string path(setting.substr(kWavPrefix.size()));
    if (std::unique_ptr<WavSpeaker> wav = WavSpeaker::create(path)) {
      return {std::move(wav), BeepVia::Speaker, {}};
    }
    return silent("KLOVIX_SOUND: cannot write the sound file " + path);
  }
  return sdlOrSilent("KLOVIX_SOUND: unknown setting " + std::string(setting) + ", using auto");
}

SoundSetup openSoundInBackground(std::string_view setting) {
  if (!setting.empty() && setting != "auto") return openSound(setting);
  auto deferred = std::make_unique<DeferredSpeaker>([] { return sdlOrSilent(); });
  SoundSetup setup{nullptr, BeepVia::Speaker, {}, deferred.get()};
  setup.speaker = std::move(deferred);
  return setup;
}

}  // namespace klovix
