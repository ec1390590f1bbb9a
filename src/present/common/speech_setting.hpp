#pragma once

#include <string>

#include "console/speech.hpp"

namespace klovix {

// The speech settings: the mode (KLOVIX_SPEECH, or --speech=, which wins),
// the voice (KLOVIX_VOICE) and the rate (KLOVIX_SPEECH_RATE).
struct SpeechSetting {
  static constexpr int kDefaultRateWpm = 140;  // slow enough for children
  static constexpr int kMinRateWpm = 80;       // the engine's range
  static constexpr int kMaxRateWpm = 450;

  SpeechMode mode = SpeechMode::Off;
  std::string voice = "en";
  int rateWpm = kDefaultRateWpm;
};

}  // namespace klovix
