#include "present/sound/sdl_speaker.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "present/sound/resample.hpp"

namespace klovix {

namespace {

void SDLCALL feed(void* userdata, Uint8* stream, int len) {
  static_cast<SdlSpeaker*>(userdata)->fill(reinterpret_cast<std::int16_t*>(stream),
                                           static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

// About 12 ms at 44100 Hz: short enough that silencing is heard at once.
constexpr Uint16 kBufferSamples = 512;

// Keeps standard error quiet while it lives. Sound libraries print their
// trouble finding a device there, which would land on the terminal's screen;
// having no device is ordinary and the factory reports it anyway.
class QuietStderr {
 public:
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::open() {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker());
  if (!speaker->openDevice()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return speaker;
}

bool SdlSpeaker::openDevice() {
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = feed;
  want.userdata = this;
  SDL_AudioSpec have{};
  // A device opens paused, so the callback cannot run before the wave knows
  // the rate the device really has.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) return false;
  music_ = SquareWave(have.freq);
  beepWave_ = SquareWave(have.freq);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

SdlSpeaker::~SdlSpeaker() {
  // Closing waits for a running callback to return.
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSpeaker::play(const ToneSegment& segment, TimePoint) {
  const std::lock_guard lock(mutex_);
  queue_.push_back({segment.frequencyHz, music_.samplesFor(segment.duration), nullptr});
}

void SdlSpeaker::playSamples(std::shared_ptr<const SampleBlock> block, TimePoint) {
  // Converted here, on the program's thread, so the audio thread only copies.
  auto samples = resampled(*block, music_.sampleRate());
  const std::lock_guard lock(mutex_);
  queue_.push_back({0, samples->size(), std::move(samples)});
}

void SdlSpeaker::silence(TimePoint) {
  const std::lock_guard lock(mutex_);
  queue_.clear();
  beepSamplesLeft_ = 0;
}

void SdlSpeaker::beep(TimePoint) {
  const std::lock_guard lock(mutex_);
  beepSamplesLeft_ = beepWave_.samplesFor(kBeepTone.duration);
}

void SdlSpeaker::fill(std::int16_t* out, std::size_t count) {
  const std::lock_guard lock(mutex_);
  std::size_t done = 0;
  while (done < count && !queue_.empty()) {
    Queued& front = queue_.front();
    const std::size_t n = std::min(front.samplesLeft, count - done);
    if (front.recorded) {
      const auto from = front.recorded->begin() +
                        static_cast<std::ptrdiff_t>(front.recorded->size() - front.samplesLeft);
      std::copy(from, from + static_cast<std::ptrdiff_t>(n), out + done);
    } else {
      music_.render(front.frequencyHz, out + done, n);
    }
    done += n;
    front.samplesLeft -= n;
    if (front.samplesLeft == 0) queue_.pop_front();
  }
  if (done < count) music_.render(0, out + done, count - done);
  // The music goes on underneath the beep, so its timing stays.
  const std::size_t beepSamples = std::min(beepSamplesLeft_, count);
  beepWave_.render(kBeepTone.frequencyHz, out, beepSamples);
  beepSamplesLeft_ -= beepSamples;
}

}  // namespace klovix
