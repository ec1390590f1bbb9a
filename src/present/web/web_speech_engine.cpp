#include "present/web/web_speech_engine.hpp"

#include <emscripten.h>

#include <cstdint>
#include <vector>

#include "present/common/speech_text.hpp"

// JavaScript inside: clang-format would split its === and !==.
// clang-format off
// Loads the engine in the page's worker; writes the voice in use to `voice`
// and, when the engine cannot speak, the reason to `problem` (each at most
// `capacity` bytes with the terminating zero).
EM_ASYNC_JS(void, klovix_speech_open, (const char* asked, int rateWpm, char* voice,
                                       char* problem, int capacity), {
  const opened = await klovixSpeech.open(UTF8ToString(asked), rateWpm);
  stringToUTF8(opened.voice, voice, capacity);
  stringToUTF8(opened.problem, problem, capacity);
});

EM_JS(void, klovix_speech_request, (int id, const char* text), {
  klovixSpeech.request(id, UTF8ToString(text));
});

// The oldest finished request: writes its id and sample rate and returns
// its number of samples, or -1 when none has finished.
EM_JS(int, klovix_speech_finished, (int* id, int* rate), {
  const said = klovixSpeech.finished[0];
  if (said === undefined) return -1;
  HEAP32[id >> 2] = said.id;
  HEAP32[rate >> 2] = said.rate;
  return said.samples.length;
});

// Copies the samples of the oldest finished request to `out` and forgets it.
EM_JS(void, klovix_speech_take, (short* out), {
  const said = klovixSpeech.finished.shift();
  HEAP16.set(said.samples, out >> 1);
});
// clang-format on

namespace klovix {

namespace {

constexpr int kTextCapacity = 256;

}  // namespace

std::unique_ptr<WebSpeechEngine> WebSpeechEngine::open(const std::string& voice, int rateWpm,
                                                       std::string& problem) {
  char used[kTextCapacity] = {};
  char why[kTextCapacity] = {};
  klovix_speech_open(voice.c_str(), rateWpm, used, why, kTextCapacity);
  if (why[0] != '\0') {
    problem = why;
    return nullptr;
  }
  return std::unique_ptr<WebSpeechEngine>(new WebSpeechEngine(used));
}

WebSpeechEngine::~WebSpeechEngine() {
  for (auto& [id, done] : waiting_) done.set_value(std::make_shared<SampleBlock>());
}

SpeechSound WebSpeechEngine::synthesise(std::string text, SpeechUnit unit) {
  const int id = nextId_++;
  std::promise<std::shared_ptr<const SampleBlock>>& done = waiting_[id];
  SpeechSound sound = done.get_future().share();
  klovix_speech_request(id, espeakText(text, unit, MarkupAlways::Yes).c_str());
  return sound;
}

void WebSpeechEngine::collect() {
  int id = 0;
  int rate = 0;
  for (int count = klovix_speech_finished(&id, &rate); count >= 0;
       count = klovix_speech_finished(&id, &rate)) {
    auto block = std::make_shared<SampleBlock>();
    block->sampleRate = rate;
    block->samples.resize(static_cast<std::size_t>(count));
    klovix_speech_take(block->samples.data());
    const auto found = waiting_.find(id);
    if (found == waiting_.end()) continue;
    found->second.set_value(std::move(block));
    waiting_.erase(found);
  }
}

}  // namespace klovix
