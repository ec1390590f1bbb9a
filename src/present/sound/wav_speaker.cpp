#include "present/sound/wav_speaker.hpp"

#include <algorithm>
#include <vector>

namespace klovix {

std::unique_ptr<WavSpeaker> WavSpeaker::create(const std::string& path) {
  std::unique_ptr<WavWriter> writer = WavWriter::create(path, kSampleRate);
  if (!writer) return nullptr;
  return std::unique_ptr<WavSpeaker>(new WavSpeaker(std::move(writer)));
}

WavSpeaker::WavSpeaker(std::unique_ptr<WavWriter> writer) : writer_(std::move(writer)) {}

WavSpeaker::~WavSpeaker() { writeQueued(std::nullopt); }

void WavSpeaker::play(const ToneSegment& segment, TimePoint startsAt) {
  // A segment that starts after a gap starts now, so everything before it
  // has sounded in full.
  if (!queued_.empty()) {
    const Queued& last = queued_.back();
    if (startsAt > last.startsAt + last.segment.duration) writeQueued(std::nullopt);
  }
  queued_.push_back({segment, startsAt});
}

void WavSpeaker::silence(TimePoint now) { writeQueued(now); }

void WavSpeaker::beep(TimePoint now) {
  writeQueued(now);
  write(kBeepTone);
}

void WavSpeaker::writeQueued(std::optional<TimePoint> cut) {
  for (const Queued& q : queued_) {
    ToneSegment part = q.segment;
    if (cut) {
      if (q.startsAt >= *cut) break;
      const std::chrono::nanoseconds sounded = *cut - q.startsAt;
      part.duration = std::min(part.duration, sounded);
    }
    write(part);
  }
  queued_.clear();
}

void WavSpeaker::write(const ToneSegment& segment) {
  std::vector<std::int16_t> samples(wave_.samplesFor(segment.duration));
  wave_.render(segment.frequencyHz, samples.data(), samples.size());
  writer_->append(samples.data(), samples.size());
}

}  // namespace klovix
