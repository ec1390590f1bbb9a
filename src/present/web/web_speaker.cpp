#include "present/web/web_speaker.hpp"

#include <emscripten.h>

#include "present/audio/resample.hpp"

// JavaScript inside: clang-format would split its === and !==.
// clang-format off
// The audio context's sample rate; 0 while the page has none.
EM_JS(int, klovix_audio_rate, (), { return klovixPage.audioRate(); });

// Schedules `count` samples at `startsAtMs` on the performance.now() clock,
// or, when `follows` is set, right where the previous music buffer ends.
// `frequencyHz` and `durationMs` only go into the page's log of what it
// played. `channel` 0 is the music, 1 the beep, which sounds over it, 2
// speech, which is on the music's timeline.
EM_JS(void, klovix_audio_play,
      (const short* samples, int count, double startsAtMs, int follows, double frequencyHz,
       double durationMs, int channel),
      {
        klovixPage.playSamples(HEAP16.subarray(samples >> 1, (samples >> 1) + count), startsAtMs,
                               follows !== 0, frequencyHz, durationMs, channel);
      });

EM_JS(void, klovix_audio_silence, (), { klovixPage.silenceAudio(); });
// clang-format on

namespace klovix {

namespace {

double msOnPageClock(TimePoint t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

double msOf(std::chrono::nanoseconds d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

SquareWave* WebSpeaker::waveAt(int sampleRate) {
  if (sampleRate <= 0) return nullptr;
  if (!music_ || music_->sampleRate() != sampleRate) {
    music_.emplace(sampleRate);
    beepWave_.emplace(sampleRate);
  }
  return &*music_;
}

void WebSpeaker::play(const ToneSegment& segment, TimePoint startsAt) {
  const bool follows = musicEnd_ && *musicEnd_ == startsAt;
  musicEnd_ = startsAt + segment.duration;
  SquareWave* wave = waveAt(klovix_audio_rate());
  if (wave == nullptr) return;
  samples_.resize(wave->samplesFor(segment.duration));
  wave->render(segment.frequencyHz, samples_.data(), samples_.size());
  klovix_audio_play(samples_.data(), static_cast<int>(samples_.size()), msOnPageClock(startsAt),
                    follows ? 1 : 0, segment.frequencyHz, msOf(segment.duration), 0);
}

void WebSpeaker::playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) {
  const bool follows = musicEnd_ && *musicEnd_ == startsAt;
  musicEnd_ = startsAt + block->duration();
  const int rate = klovix_audio_rate();
  if (waveAt(rate) == nullptr) return;
  const auto samples = resampled(*block, rate);
  klovix_audio_play(samples->data(), static_cast<int>(samples->size()), msOnPageClock(startsAt),
                    follows ? 1 : 0, 0, msOf(block->duration()), 2);
}

void WebSpeaker::silence(TimePoint) {
  musicEnd_.reset();
  klovix_audio_silence();
}

void WebSpeaker::beep(TimePoint now) {
  if (waveAt(klovix_audio_rate()) == nullptr) return;
  samples_.resize(beepWave_->samplesFor(kBeepTone.duration));
  beepWave_->render(kBeepTone.frequencyHz, samples_.data(), samples_.size());
  klovix_audio_play(samples_.data(), static_cast<int>(samples_.size()), msOnPageClock(now), 0,
                    kBeepTone.frequencyHz, msOf(kBeepTone.duration), 1);
}

}  // namespace klovix
