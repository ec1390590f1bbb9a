#include "present/speech/espeak_engine.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "present/common/quiet_stderr.hpp"
#include "present/common/speech_text.hpp"

namespace klovix {

namespace {

// The few declarations of the library's interface that the engine uses.
struct EspeakEvent {
  int type;
  unsigned int uniqueIdentifier;
  int textPosition;
  int length;
  int audioPosition;
  int sample;
  void* userData;
  union {
    int number;
    const char* name;
    char string[8];
  } id;
};
using SynthCallback = int(short* samples, int count, EspeakEvent* events);

// One entry of the library's voice list, laid out as its interface gives it.
struct EspeakVoice {
  const char* name;
  // Pairs of a priority byte and a language name, ended by a zero byte.
  const char* languages;
  const char* identifier;  // the voice file, e.g. "gmw/en" or "!v/m3" for a variant
  unsigned char gender;
  unsigned char age;
  unsigned char variant;
  unsigned char internal;
  int score;
  void* spare;
};

constexpr int kOutputSynchronous = 2;
constexpr int kInitialiseDontExit = 0x8000;
constexpr int kParameterRate = 1;
constexpr int kPositionCharacter = 1;
constexpr unsigned kCharsUtf8 = 1;
constexpr unsigned kSsml = 0x10;
constexpr int kOk = 0;

constexpr const char* kLibraryName = "libespeak-ng.so.1";

// Appends the synthesised samples to the buffer the request passed along.
int collectSamples(short* samples, int count, EspeakEvent* events) {
  auto* out = static_cast<std::vector<std::int16_t>*>(events ? events->userData : nullptr);
  if (out && samples && count > 0) out->insert(out->end(), samples, samples + count);
  return 0;
}

// The longest voice name the library is handed; the engine's own names are
// far shorter, and a longer one overruns a buffer inside it.
constexpr std::size_t kLongestVoiceName = 40;

// The library tells voice names apart by case, so the list does too.
bool sameLetters(std::string_view a, std::string_view b) { return a == b; }

// Whether `voice` names an entry of the list: by its name, its file, the
// file's last part, or one of its languages.
bool listed(const EspeakVoice* const* voices, std::string_view voice) {
  for (; voices && *voices; ++voices) {
    const EspeakVoice& v = **voices;
    if (v.name && sameLetters(v.name, voice)) return true;
    if (v.identifier) {
      const std::string_view file = v.identifier;
      if (sameLetters(file, voice) || sameLetters(file.substr(file.rfind('/') + 1), voice))
        return true;
    }
    for (const char* language = v.languages; language && *language;) {
      const std::string_view name = language + 1;  // after the priority byte
      if (sameLetters(name, voice)) return true;
      language += 1 + name.size() + 1;
    }
  }
  return false;
}

bool listedVariant(const EspeakVoice* const* variants, std::string_view variant) {
  for (; variants && *variants; ++variants) {
    const char* identifier = (*variants)->identifier;
    if (identifier && std::string_view(identifier).substr(0, 3) == "!v/" &&
        std::string_view(identifier).substr(3) == variant)
      return true;
  }
  return false;
}

}  // namespace

// The library stays loaded and initialised to the end of the process: its
// terminate call can wait forever on a thread of its own, and it keeps
// allocations past it anyway. Opening it again initialises it again.
struct EspeakEngine::Library {
  void* handle = nullptr;
  int (*initialise)(int output, int bufferMs, const char* path, int options) = nullptr;
  void (*setSynthCallback)(SynthCallback* callback) = nullptr;
  int (*setVoiceByName)(const char* name) = nullptr;
  const EspeakVoice** (*listVoices)(EspeakVoice* wanted) = nullptr;
  int (*setParameter)(int parameter, int value, int relative) = nullptr;
  int (*synth)(const void* text, std::size_t size, unsigned position, int positionType,
               unsigned endPosition, unsigned flags, unsigned* uniqueIdentifier,
               void* userData) = nullptr;

  template <typename F>
  bool find(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }

  static std::unique_ptr<Library> load(std::string& problem) {
    auto library = std::make_unique<Library>();
    library->handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library->handle) {
      problem = std::string(kLibraryName) + " is not installed";
      return nullptr;
    }
    const bool complete = library->find(library->initialise, "espeak_Initialize") &&
                          library->find(library->setSynthCallback, "espeak_SetSynthCallback") &&
                          library->find(library->setVoiceByName, "espeak_SetVoiceByName") &&
                          library->find(library->listVoices, "espeak_ListVoices") &&
                          library->find(library->setParameter, "espeak_SetParameter") &&
                          library->find(library->synth, "espeak_Synth");
    if (!complete) {
      problem = std::string(kLibraryName) + " lacks the functions of its interface";
      return nullptr;
    }
    return library;
  }
};

// Whether the engine lists `voice` ("en", "en-us+m3"): the voice in its voice
// list and the variant after a "+" in its list of variants. Any other name
// never reaches the library, which can fail inside on one it does not know.
bool EspeakEngine::knownVoice(Library& lib, const std::string& voice) {
  if (voice.empty() || voice.size() > kLongestVoiceName) return false;
  const std::size_t plus = voice.find('+');
  const std::string base = voice.substr(0, plus);
  if (base.empty() || !listed(lib.listVoices(nullptr), base)) return false;
  if (plus == std::string::npos) return true;
  EspeakVoice variants{};
  variants.languages = "variant";
  return listedVariant(lib.listVoices(&variants), voice.substr(plus + 1));
}

std::unique_ptr<EspeakEngine> EspeakEngine::open(const EspeakOptions& options,
                                                 std::string& problem) {
  std::unique_ptr<Library> library = Library::load(problem);
  if (!library) return nullptr;
  std::unique_ptr<EspeakEngine> engine(new EspeakEngine(std::move(library)));
  std::promise<Started> started;
  std::future<Started> result = started.get_future();
  engine->thread_ = std::thread(&EspeakEngine::run, engine.get(), options, std::move(started));
  Started outcome = result.get();
  if (!outcome.problem.empty()) {
    problem = outcome.problem;
    return nullptr;
  }
  engine->voice_ = outcome.voice;
  return engine;
}

EspeakEngine::EspeakEngine(std::unique_ptr<Library> library) : library_(std::move(library)) {}

EspeakEngine::~EspeakEngine() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  for (Request& request : requests_) request.done.set_value(std::make_shared<SampleBlock>());
}

SpeechSound EspeakEngine::synthesise(std::string text, SpeechUnit unit) {
  Request request{espeakText(text, unit, MarkupAlways::No), unit, {}};
  SpeechSound sound = request.done.get_future().share();
  {
    const std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  wake_.notify_one();
  return sound;
}

void EspeakEngine::run(const EspeakOptions& options, std::promise<Started> started) {
  // Signals are the program's thread's business.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);

  Library& lib = *library_;
  Started outcome;
  {
    const QuietStderr quiet;
    const char* path = options.dataPath.empty() ? nullptr : options.dataPath.c_str();
    sampleRate_ = lib.initialise(kOutputSynchronous, 0, path, kInitialiseDontExit);
    if (sampleRate_ <= 0) {
      outcome.problem = "the voice data of the speech engine is missing";
    } else if (knownVoice(lib, options.voice) && lib.setVoiceByName(options.voice.c_str()) == kOk) {
      outcome.voice = options.voice;
    } else if (lib.setVoiceByName(kFallbackVoice) == kOk) {
      outcome.voice = kFallbackVoice;
    } else {
      outcome.problem = std::string("the speech engine has no voice ") + kFallbackVoice;
    }
  }
  if (!outcome.problem.empty()) {
    started.set_value(std::move(outcome));
    return;
  }
  lib.setParameter(kParameterRate, options.rateWpm, 0);
  lib.setSynthCallback(collectSamples);
  started.set_value(std::move(outcome));

  for (;;) {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
    if (stopping_) break;
    Request request = std::move(requests_.front());
    requests_.pop_front();
    lock.unlock();
    request.done.set_value(synthesiseNow(request));
  }
}

std::shared_ptr<const SampleBlock> EspeakEngine::synthesiseNow(const Request& request) {
  auto block = std::make_shared<SampleBlock>();
  block->sampleRate = sampleRate_;
  const unsigned flags = request.unit == SpeechUnit::Letter ? kCharsUtf8 | kSsml : kCharsUtf8;
  // In the synchronous mode the call returns once every sample has been
  // handed to the callback.
  const int status = library_->synth(request.utf8.c_str(), request.utf8.size() + 1, 0,
                                     kPositionCharacter, 0, flags, nullptr, &block->samples);
  if (status != kOk) block->samples.clear();
  return block;
}

}  // namespace klovix
