#include "present/sound/deferred_speaker.hpp"

#include <pthread.h>
#include <signal.h>

#include <chrono>

#include "present/sound/speaker_factory.hpp"

namespace klovix {

namespace {

// Signals are the program's thread's business (the terminal reads them from a
// signalfd); the opening thread must never be the one they are delivered to.
SoundSetup openWithSignalsBlocked(const std::function<SoundSetup()>& open) {
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  return open();
}

}  // namespace

DeferredSpeaker::DeferredSpeaker(std::function<SoundSetup()> open, Opening opening) {
  if (opening == Opening::InBackground) {
    opening_ = std::async(std::launch::async, openWithSignalsBlocked, std::move(open));
  } else {
    open_ = std::move(open);
  }
}

DeferredSpeaker::~DeferredSpeaker() {
  // The device must be closed on this side, after the opening has finished.
  if (opening_.valid()) opening_.wait();
}

SoundSetup& DeferredSpeaker::ready() {
  if (!setup_) setup_ = std::make_unique<SoundSetup>(opening_.valid() ? opening_.get() : open_());
  return *setup_;
}

void DeferredSpeaker::play(const ToneSegment& segment, TimePoint startsAt) {
  ready().speaker->play(segment, startsAt);
}

void DeferredSpeaker::playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) {
  ready().speaker->playSamples(std::move(block), startsAt);
}

void DeferredSpeaker::silence(TimePoint now) {
  // Nothing can be sounding before the device is open (every play waits for
  // it), so the main menu's silence need neither wait for a slow sound
  // system nor open one.
  if (!setup_ && (!opening_.valid() ||
                  opening_.wait_for(std::chrono::seconds(0)) != std::future_status::ready))
    return;
  ready().speaker->silence(now);
}

void DeferredSpeaker::beep(TimePoint now) {
  SoundSetup& setup = ready();
  if (setup.beepVia == BeepVia::Speaker) {
    setup.speaker->beep(now);
  } else if (bell_) {
    bell_();
  }
}

}  // namespace klovix
