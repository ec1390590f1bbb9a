/*
 * Builds the speech settings from a command-line option and three text values, leaving the default
 * wherever a value is absent or unusable.
 */
#include "present/common/speech_setting.hpp"

#include <cstdlib>

namespace klovix {

namespace {

// A variable set to an empty string counts as not set.
bool given(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

SpeechSetting readSpeechSetting(const char* speech, std::optional<SpeechMode> option,
                                const char* voice, const char* rate) {
  SpeechSetting setting;
  // With an option present the speech text is not even looked at, so a wrong value there goes
  // unnoticed.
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
    // The whole text must be a number: 140x stops at the x and is refused. A number too large for
    // long comes back as the largest long and fails the range test.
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

}  // namespace klovix
