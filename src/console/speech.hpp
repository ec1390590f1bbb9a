#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/speaker.hpp"

namespace klovix {

class MusicPlayer;

// How the test uses speech: not at all; the word said as it is flashed; or
// the word said instead of shown.
enum class SpeechMode { Off, Say, Dictation };

// The mode a setting names ("off", "say", "dictation"), if any.
std::optional<SpeechMode> speechModeNamed(std::string_view name);

// What an engine is asked to say: text as words, or one character by its name.
enum class SpeechUnit { Words, Letter };

using SpeechSound = std::shared_future<std::shared_ptr<const SampleBlock>>;

// The speech backend. Texts are in the console's character set (code page
// 437). An engine synthesises off the program's thread: synthesise() returns
// at once and the sound arrives through the future, as an empty block when
// the engine cannot say it. Called from the program's thread only; never
// throws.
class SpeechEngine {
 public:
  virtual ~SpeechEngine() = default;
  virtual SpeechSound synthesise(std::string text, SpeechUnit unit) = 0;
  // Takes in the sounds finished since the last call, for an engine whose
  // results reach the program's thread only when it looks; called before
  // the sounds are looked at.
  virtual void collect() {}
};

// The console's voice: says a word or spells it through the engine, and
// queues the sound on the speaker's timeline as soon as it is synthesised,
// so no pause of the program waits for the engine. Without an engine (or in
// mode Off) it says nothing.
class Speech {
 public:
  // Silence between the word and its spelling, between two letters, and for
  // a blank in the word.
  static constexpr std::chrono::milliseconds kBeforeSpelling{400};
  static constexpr std::chrono::milliseconds kBetweenLetters{250};
  static constexpr std::chrono::milliseconds kBlank{600};

  explicit Speech(MusicPlayer& sound) : sound_(sound) {}

  void setEngine(SpeechEngine* engine, SpeechMode mode);
  SpeechMode mode() const { return engine_ ? mode_ : SpeechMode::Off; }

  // Starts synthesising `word` and its letters, so that saying or spelling
  // it later need not wait.
  void prepare(std::string_view word);
  // Says `word`, or says it and then spells it letter by letter. Speech
  // still sounding stops first; music still playing is not cut, and the
  // speech follows it.
  void say(std::string_view word);
  void sayAndSpell(std::string_view word);

  // True while an utterance waits for its synthesis; the console then looks
  // in at short intervals through deliver().
  bool waiting() const { return pending_.has_value(); }
  // Queues the waiting utterance once every part of it is synthesised.
  void deliver();
  // Forgets what waits to be said (the speaker's silence stops what sounds).
  void discard() { pending_.reset(); }

 private:
  // A part of an utterance: a synthesised sound, trimmed of its silent ends
  // when it is a letter, or a stretch of silence.
  struct Part {
    std::optional<SpeechSound> sound;
    bool trim = false;
    std::chrono::milliseconds silence{0};
  };
  using Utterance = std::vector<Part>;

  SpeechSound wordSound(std::string_view word);
  SpeechSound letterSound(char letter);
  Utterance spelling(std::string_view word);
  void speak(Utterance utterance);

  MusicPlayer& sound_;
  SpeechEngine* engine_ = nullptr;
  SpeechMode mode_ = SpeechMode::Off;
  std::deque<std::pair<std::string, SpeechSound>> words_;  // the last few words asked for
  std::map<char, SpeechSound> letters_;
  std::optional<Utterance> pending_;
};

}  // namespace klovix
