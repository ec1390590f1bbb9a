#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/speech.hpp"

namespace klovix {

class EspeakEngine;

// The speech settings as given: KLOVIX_SPEECH (or --speech=, which wins),
// KLOVIX_VOICE and KLOVIX_SPEECH_RATE.
struct SpeechSetting {
  static constexpr int kDefaultRateWpm = 140;  // slow enough for children
  static constexpr int kMinRateWpm = 80;       // the engine's range
  static constexpr int kMaxRateWpm = 450;

  SpeechMode mode = SpeechMode::Off;
  std::string voice = "en";
  int rateWpm = kDefaultRateWpm;
  // One line for each value that could not be used and was replaced by its
  // default.
  std::vector<std::string> problems;
};

// Reads the settings; null or empty values take their defaults. `option` is
// the value of --speech=, already known to be a mode's name.
SpeechSetting readSpeechSetting(const char* speech, std::optional<SpeechMode> option,
                                const char* voice, const char* rate);

// The speech the program runs with: the engine, when the mode is not off and
// the engine loads, and the mode in force (off without an engine).
struct SpeechSetup {
  std::unique_ptr<EspeakEngine> engine;
  SpeechMode mode = SpeechMode::Off;
  std::vector<std::string> problems;
};
SpeechSetup openSpeech(const SpeechSetting& setting, const std::string& dataPath = {});

}  // namespace klovix
