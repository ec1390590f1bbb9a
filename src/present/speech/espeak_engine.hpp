#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/speech.hpp"

namespace klovix {

struct EspeakOptions {
  std::string voice = "en";
  int rateWpm = 140;
  // Where the engine's data lives (the folder holding espeak-ng-data); empty
  // for the library's own place.
  std::string dataPath;
};

// The speech engine on libespeak-ng, loaded at run time so that the program
// needs the library only when speech is on. Every call into the library is
// made on a thread of its own, which synthesises one request after another.
class EspeakEngine : public SpeechEngine {
 public:
  // The library keeps its state per process, so there is one engine at a
  // time. Loads the library and the voice, falling back to `kFallbackVoice`
  // when the voice asked for is not there. Nothing when the library or the
  // voice data is missing, with the reason in `problem`.
  static std::unique_ptr<EspeakEngine> open(const EspeakOptions& options, std::string& problem);
  static constexpr const char* kFallbackVoice = "en";
  // Finishes the request being synthesised and drops the rest.
  ~EspeakEngine() override;
  EspeakEngine(const EspeakEngine&) = delete;
  EspeakEngine& operator=(const EspeakEngine&) = delete;

  SpeechSound synthesise(std::string text, SpeechUnit unit) override;

  // The voice in use: the one asked for, or the fallback.
  const std::string& voice() const { return voice_; }

 private:
  // The library's own functions, looked up when it is loaded.
  struct Library;

  struct Request {
    std::string utf8;
    SpeechUnit unit;
    std::promise<std::shared_ptr<const SampleBlock>> done;
  };
  struct Started {
    std::string problem;
    std::string voice;
  };

  explicit EspeakEngine(std::unique_ptr<Library> library);
  static bool knownVoice(Library& lib, const std::string& voice);
  void run(const EspeakOptions& options, std::promise<Started> started);
  std::shared_ptr<const SampleBlock> synthesiseNow(const Request& request);

  std::unique_ptr<Library> library_;
  std::string voice_;
  int sampleRate_ = 0;  // of the library's output, set on its thread before any request
  std::mutex mutex_;    // guards the requests and `stopping_`
  std::condition_variable wake_;
  std::deque<Request> requests_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace klovix
