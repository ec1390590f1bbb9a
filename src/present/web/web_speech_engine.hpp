#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>

#include "console/speech.hpp"

namespace klovix {

// The speech engine of the web edition: the same engine as the desktop's,
// run by the page in a worker of its own (static/klovix-speech.js). A
// request goes to the worker at once; its samples come back while the
// program waits for input, and collect() hands them to the waiting sounds.
class WebSpeechEngine : public SpeechEngine {
 public:
  // Loads the engine and `voice` (the page falls back to `kFallbackVoice`
  // when it ships no such voice); the program waits, suspended, until it
  // has. Nothing when the engine cannot load, with the reason in `problem`.
  static std::unique_ptr<WebSpeechEngine> open(const std::string& voice, int rateWpm,
                                               std::string& problem);
  static constexpr const char* kFallbackVoice = "en";
  // What waits for its samples is answered with silence.
  ~WebSpeechEngine() override;
  WebSpeechEngine(const WebSpeechEngine&) = delete;
  WebSpeechEngine& operator=(const WebSpeechEngine&) = delete;

  SpeechSound synthesise(std::string text, SpeechUnit unit) override;
  void collect() override;

  // The voice in use: the one asked for, or the fallback.
  const std::string& voice() const { return voice_; }

 private:
  explicit WebSpeechEngine(std::string voice) : voice_(std::move(voice)) {}

  std::string voice_;
  int nextId_ = 1;
  std::map<int, std::promise<std::shared_ptr<const SampleBlock>>> waiting_;
};

}  // namespace klovix
