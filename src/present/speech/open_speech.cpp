/*
 * Turns a speech setting into an open engine, or into a setup without one that carries the reason;
 * the requested mode is copied only after the engine has opened.
 */
#include "present/common/speech_setting.hpp"
#include "present/speech/espeak_engine.hpp"

namespace klovix {

SpeechSetup openSpeech(const SpeechSetting& setting, const std::string& dataPath) {
  SpeechSetup setup;
  if (setting.mode == SpeechMode::Off) return setup;
  std::string problem;
  setup.engine = EspeakEngine::open({setting.voice, setting.rateWpm, dataPath}, problem);
  if (!setup.engine) {
    setup.problems.push_back("speech is off: " + problem);
    return setup;
  }
  // The engine falls back without reporting a problem, so comparing names is what reveals the
  // substitution.
  if (setup.engine->voice() != setting.voice) {
    setup.problems.push_back("KLOVIX_VOICE: the speech engine has no voice " + setting.voice +
                             ", using " + setup.engine->voice());
  }
  setup.mode = setting.mode;
  return setup;
}

}  // namespace klovix
