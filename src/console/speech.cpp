/*
 * Gets words and letters from the engine as futures, keeps them for reuse, and joins them with
 * pauses into one sample block. speak() stores an utterance in pending_, and deliver() plays it
 * once all its sounds are ready. deliver() returns early while one is missing, so it has to be
 * called again until pending_ is empty. prepare() requests the same sounds ahead of say() and
 * sayAndSpell().
 */
#include "console/speech.hpp"

#include <algorithm>
#include <cstdlib>

#include "console/music.hpp"

namespace klovix {

namespace {

// Words whose sound is kept: the word of this turn and a few before it.
constexpr std::size_t kKeptWords = 4;

// Below this a letter's samples count as its silent start or end.
constexpr int kSilenceLevel = 300;

bool ready(const SpeechSound& sound) {
  // A zero wait asks without blocking.
  return sound.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void appendTrimmed(std::vector<std::int16_t>& out, const std::vector<std::int16_t>& in) {
  const auto loud = [](std::int16_t s) { return std::abs(s) >= kSilenceLevel; };
  const auto first = std::find_if(in.begin(), in.end(), loud);
  // base() points just past the last loud sample. 0, 500, -20, -400, 10 gives 500, -20, -400:
  // quiet samples in the middle stay. With no loud sample, first is the end and last the
  // beginning, so nothing is added.
  const auto last = std::find_if(in.rbegin(), in.rend(), loud).base();
  if (first < last) out.insert(out.end(), first, last);
}

}  // namespace

std::optional<SpeechMode> speechModeNamed(std::string_view name) {
  if (name == "off") return SpeechMode::Off;
  if (name == "say") return SpeechMode::Say;
  if (name == "dictation") return SpeechMode::Dictation;
  return std::nullopt;
}

void Speech::setEngine(SpeechEngine* engine, SpeechMode mode) {
  engine_ = engine;
  mode_ = mode;
  // Sounds from the previous engine must not mix with the new one's, so both caches and the
  // waiting utterance go.
  words_.clear();
  letters_.clear();
  pending_.reset();
}

SpeechSound Speech::wordSound(std::string_view word) {
  for (const auto& [text, sound] : words_) {
    if (text == word) return sound;
  }
  SpeechSound sound = engine_->synthesise(std::string(word), SpeechUnit::Words);
  words_.emplace_back(std::string(word), sound);
  // The word requested longest ago goes first, even if it was used since; an utterance holds its
  // own handle to the sound.
  if (words_.size() > kKeptWords) words_.pop_front();
  return sound;
}

SpeechSound Speech::letterSound(char letter) {
  const auto found = letters_.find(letter);
  if (found != letters_.end()) return found->second;
  SpeechSound sound = engine_->synthesise(std::string(1, letter), SpeechUnit::Letter);
  letters_.emplace(letter, sound);
  return sound;
}

Speech::Utterance Speech::spelling(std::string_view word) {
  Utterance parts;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (i > 0) parts.push_back({std::nullopt, false, kBetweenLetters});
    if (word[i] == ' ') {
      parts.push_back({std::nullopt, false, kBlank});
    } else {
      // Letters are trimmed so that kBetweenLetters, not the recording's own silence, sets the
      // pace.
      parts.push_back({letterSound(word[i]), true, {}});
    }
  }
  return parts;
}

void Speech::prepare(std::string_view word) {
  if (mode() == SpeechMode::Off) return;
  // The results are dropped; these calls serve to fill words_ and letters_.
  wordSound(word);
  spelling(word);
}

void Speech::say(std::string_view word) {
  if (mode() == SpeechMode::Off) return;
  speak({{wordSound(word), false, {}}});
}

void Speech::sayAndSpell(std::string_view word) {
  if (mode() == SpeechMode::Off) return;
  Utterance parts{{wordSound(word), false, {}}, {std::nullopt, false, kBeforeSpelling}};
  for (Part& part : spelling(word)) parts.push_back(std::move(part));
  speak(std::move(parts));
}

void Speech::speak(Utterance utterance) {
  sound_.stopSamples();
  // Replaces an utterance still waiting, so only the latest one is played.
  pending_ = std::move(utterance);
  deliver();
}

void Speech::deliver() {
  if (!pending_) return;
  engine_->collect();
  int rate = 0;
  for (const Part& part : *pending_) {
    if (!part.sound) continue;
    if (!ready(*part.sound)) return;
    // The first sound that is not null sets the rate for the whole block. If none does, the rate
    // stays 0 and the utterance is dropped without playing.
    if (rate == 0 && part.sound->get()) rate = part.sound->get()->sampleRate;
  }
  Utterance parts = std::move(*pending_);
  pending_.reset();
  if (rate <= 0) return;
  auto block = std::make_shared<SampleBlock>();
  block->sampleRate = rate;
  std::vector<std::int16_t>& out = block->samples;
  for (const Part& part : parts) {
    if (!part.sound) {
      // A pause of 50 ms at 22050 samples a second becomes 50 * 22050 / 1000 = 1102 zero samples.
      out.insert(out.end(), static_cast<std::size_t>(part.silence.count() * rate / 1000), 0);
      continue;
    }
    const std::shared_ptr<const SampleBlock>& sound = part.sound->get();
    // An engine speaks at one rate; a sound at another would play at the
    // wrong pitch, so it is left out.
    if (!sound || sound->sampleRate != rate) continue;
    if (part.trim) {
      appendTrimmed(out, sound->samples);
    } else {
      out.insert(out.end(), sound->samples.begin(), sound->samples.end());
    }
  }
  if (!out.empty()) sound_.playSamples(std::move(block));
}

}  // namespace klovix
