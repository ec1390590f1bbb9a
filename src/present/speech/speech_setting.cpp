/*
 * Settles mode, voice and rate from raw strings, then opens the engine they describe. A mode or
 * rate that cannot be used keeps its default and adds a message instead of failing. Voice names
 * are not checked until openSpeech, whose result does not include the messages gathered in the
 * setting.
 */
#include "present/speech/speech_setting.hpp"

#include <cstdlib>

#include "present/speech/espeak_engine.hpp"

namespace klovix {

namespace {

bool given(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

SpeechSetting readSpeechSetting(const char* speech, std::optional<SpeechMode> option,
                                const char* voice, const char* rate) {
  SpeechSetting setting;
  // An option wins outright: the string is then not looked at, so a misspelt one goes unreported.
  if (option) {
    setting.mode = *option;
  } else if (given(speech)) {
    if (const std::optional<SpeechMode> mode = speechModeNamed(speech)) {
      setting.mode = *mode;
    } else {
      setting.problems.push_back("KLOVIX_SPEECH: unknown setting " + std::string(speech) +
                                 ", using off");
    }
  }
  if (given(voice)) setting.voice = voice;
  if (given(rate)) {
    char* end = nullptr;
    const long wpm = std::strtol(rate, &end, 10);
    // Trailing text fails the end check, as "140x" stops at the x. A number too big for long comes
    // back as its limit and fails the range, so the cast loses nothing.
    if (*end == '\0' && wpm >= SpeechSetting::kMinRateWpm && wpm <= SpeechSetting::kMaxRateWpm) {
      setting.rateWpm = static_cast<int>(wpm);
    } else {
      setting.problems.push_back("KLOVIX_SPEECH_RATE: " + std::string(rate) +
                                 " is not a whole number of words a minute from 80 to 450, using " +
                                 std::to_string(SpeechSetting::kDefaultRateWpm));
    }
  }
  return setting;
}

SpeechSetup openSpeech(const SpeechSetting& setting, const std::string& dataPath) {
  SpeechSetup setup;
  if (setting.mode == SpeechMode::Off) return setup;
  std::string problem;
  setup.engine = EspeakEngine::open({setting.voice, setting.rateWpm, dataPath}, problem);
  if (!setup.engine) {
    setup.problems.push_back("speech is off: " + problem);
    return setup;
  }
  if (setup.engine->voice() != setting.voice) {
    setup.problems.push_back("KLOVIX_VOICE: the speech engine has no voice " + setting.voice +
                             ", using " + setup.engine->voice());
  }
  setup.mode = setting.mode;
  return setup;
}

}  // namespace klovix
