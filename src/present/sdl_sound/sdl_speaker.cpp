#include "present/sdl_sound/sdl_speaker.hpp"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "present/audio/resample.hpp"
#include "present/common/quiet_stderr.hpp"

namespace klovix {

namespace {

void SDLCALL feed(void* userdata, Uint8* stream, int len) {
  static_cast<SdlSpeaker*>(userdata)->fill(reinterpret_cast<std::int16_t*>(stream),
                                           static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

// About 12 ms at 44100 Hz: short enough that silencing is heard at once.
constexpr Uint16 kBufferSamples = 512;

}  // namespace

std::unique_ptr<SdlSpeaker> SdlSpeaker::open() {
  const QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  std::unique_ptr<SdlSpeaker> speaker(new SdlSpeaker());
  // Opened once here to learn whether there is a device at all; left
  // silent, it closes again after kIdleClose.
  if (!speaker->openDevice()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  speaker->closer_ = std::thread(&SdlSpeaker::closeWhenIdle, speaker.get());
  return speaker;
}

bool SdlSpeaker::openDevice() {
  SDL_AudioSpec want{};
  want.freq = sampleRate_;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = feed;
  want.userdata = this;
  SDL_AudioSpec have{};
  // A device opens paused, so the callback cannot run before the wave knows
  // the rate the device really has.
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) return false;
  {
    const std::lock_guard lock(mutex_);
    if (have.freq != music_.sampleRate()) {
      music_ = SquareWave(have.freq);
      beepWave_ = SquareWave(have.freq);
    }
    sampleRate_ = have.freq;
    closing_ = false;
    idleSince_.reset();
  }
  device_ = device;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlSpeaker::ensureOpen() {
  const std::lock_guard device(deviceMutex_);
  if (device_ != 0) return;
  const QuietStderr quiet;
  if (openDevice()) return;
  // The device has gone: what was queued will not sound.
  const std::lock_guard lock(mutex_);
  queue_.clear();
  beepSamplesLeft_ = 0;
}

// Runs on a thread of its own, asleep unless the device has just fallen
// silent: the audio thread cannot close its own device.
void SdlSpeaker::closeWhenIdle() {
  std::unique_lock lock(mutex_);
  for (;;) {
    idleChanged_.wait(lock, [this] { return stopping_ || idleSince_; });
    if (stopping_) return;
    const MonoClock::time_point closeAt = *idleSince_ + kIdleClose;
    if (idleChanged_.wait_until(lock, closeAt, [this] { return stopping_ || !idleSince_; }))
      continue;
    // Still silent: close, taking the device lock first as play() does.
    lock.unlock();
    const std::lock_guard device(deviceMutex_);
    lock.lock();
    if (!idleSince_ || stopping_ || device_ == 0) {
      if (device_ == 0) idleSince_.reset();
      continue;
    }
    closing_ = true;
    idleSince_.reset();
    lock.unlock();
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    lock.lock();
  }
}

SdlSpeaker::~SdlSpeaker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  idleChanged_.notify_all();
  if (closer_.joinable()) closer_.join();
  // Closing waits for a running callback to return.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlSpeaker::deviceOpen() {
  const std::lock_guard device(deviceMutex_);
  return device_ != 0;
}

void SdlSpeaker::play(const ToneSegment& segment, TimePoint) {
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back({segment.frequencyHz, music_.samplesFor(segment.duration), nullptr});
    idleSince_.reset();
  }
  ensureOpen();
}

void SdlSpeaker::playSamples(std::shared_ptr<const SampleBlock> block, TimePoint) {
  int rate = 0;
  {
    const std::lock_guard lock(mutex_);
    rate = music_.sampleRate();
  }
  // Converted here, on the program's thread and outside the lock, so the
  // audio thread only copies.
  auto samples = resampled(*block, rate);
  {
    const std::lock_guard lock(mutex_);
    queue_.push_back({0, samples->size(), std::move(samples)});
    idleSince_.reset();
  }
  ensureOpen();
}

void SdlSpeaker::silence(TimePoint) {
  const std::lock_guard lock(mutex_);
  queue_.clear();
  beepSamplesLeft_ = 0;
}

void SdlSpeaker::beep(TimePoint) {
  {
    const std::lock_guard lock(mutex_);
    beepSamplesLeft_ = beepWave_.samplesFor(kBeepTone.duration);
    idleSince_.reset();
  }
  ensureOpen();
}

void SdlSpeaker::fill(std::int16_t* out, std::size_t count) {
  const std::lock_guard lock(mutex_);
  std::size_t done = 0;
  while (!closing_ && done < count && !queue_.empty()) {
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
  if (closing_) return;
  // The music goes on underneath the beep, so its timing stays.
  const std::size_t beepSamples = std::min(beepSamplesLeft_, count);
  beepWave_.render(kBeepTone.frequencyHz, out, beepSamples);
  beepSamplesLeft_ -= beepSamples;
  if (queue_.empty() && beepSamplesLeft_ == 0 && !idleSince_) {
    idleSince_ = MonoClock::now();
    idleChanged_.notify_one();
  }
}

}  // namespace klovix
