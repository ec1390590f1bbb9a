/*
 * Collects what is played in queued_ and appends it to the WAV file only when it is settled how
 * much of it sounded: at a gap, a silence, a beep or destruction. Start times decide just what is
 * cut, so silence between items is not written and the file holds them back to back.
 */
#include "present/sound/wav_speaker.hpp"

#include <algorithm>
#include <vector>

#include "present/audio/resample.hpp"

namespace klovix {

std::unique_ptr<WavSpeaker> WavSpeaker::create(const std::string& path) {
  std::unique_ptr<WavWriter> writer = WavWriter::create(path, kSampleRate);
  if (!writer) return nullptr;
  return std::unique_ptr<WavSpeaker>(new WavSpeaker(std::move(writer)));
}

WavSpeaker::WavSpeaker(std::unique_ptr<WavWriter> writer) : writer_(std::move(writer)) {}

// Items whose start time is still ahead are written in full too.
WavSpeaker::~WavSpeaker() { writeQueued(std::nullopt); }

void WavSpeaker::play(const ToneSegment& segment, TimePoint startsAt) {
  queue({segment, startsAt, nullptr});
}

void WavSpeaker::playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) {
  auto samples = resampled(*block, kSampleRate);
  const ToneSegment span{0, std::chrono::nanoseconds(static_cast<std::int64_t>(samples->size()) *
                                                     1'000'000'000 / kSampleRate)};
  queue({span, startsAt, std::move(samples)});
}

void WavSpeaker::queue(Queued item) {
  // An item that starts after a gap starts now, so everything before it has
  // sounded in full.
  if (!queued_.empty()) {
    const Queued& last = queued_.back();
    if (item.startsAt > last.startsAt + last.segment.duration) writeQueued(std::nullopt);
  }
  queued_.push_back(std::move(item));
}

void WavSpeaker::silence(TimePoint now) { writeQueued(now); }

void WavSpeaker::beep(TimePoint now) {
  // The console beeps only once the music has finished; speech may still be
  // sounding, and is kept whole ahead of the beep.
  const bool onlySpeechLeft = std::all_of(queued_.begin(), queued_.end(), [now](const Queued& q) {
    // One tone still sounding makes the cut apply to the speech as well.
    return q.recorded || q.startsAt + q.segment.duration <= now;
  });
  writeQueued(onlySpeechLeft ? std::nullopt : std::optional<TimePoint>(now));
  write({kBeepTone, now, nullptr}, kBeepTone.duration);
}

void WavSpeaker::writeQueued(std::optional<TimePoint> cut) {
  for (const Queued& q : queued_) {
    std::chrono::nanoseconds duration = q.segment.duration;
    if (cut) {
      // Stopping here relies on start-time order. With a cut at 250 ms, a tone from 200 lasting
      // 100 is written for 50 ms, and one from 300 is dropped.
      if (q.startsAt >= *cut) break;
      duration = std::min(duration, *cut - q.startsAt);
    }
    write(q, duration);
  }
  queued_.clear();
}

void WavSpeaker::write(const Queued& item, std::chrono::nanoseconds duration) {
  if (item.recorded) {
    const std::vector<std::int16_t>& samples = *item.recorded;
    const auto cutAt = static_cast<std::size_t>(duration.count() * kSampleRate / 1'000'000'000);
    // Converting the rounded span back can lose a sample: at 44100 Hz one sample spans 22675 ns,
    // which gives 0 again, so an uncut block bypasses cutAt.
    const bool whole = duration >= item.segment.duration;
    writer_->append(samples.data(), whole ? samples.size() : std::min(cutAt, samples.size()));
    return;
  }
  std::vector<std::int16_t> samples(wave_.samplesFor(duration));
  wave_.render(item.segment.frequencyHz, samples.data(), samples.size());
  writer_->append(samples.data(), samples.size());
}

}  // namespace klovix
