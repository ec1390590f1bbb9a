#include "present/picture/frame_presenter.hpp"

#include <chrono>
#include <cstddef>

#include "present/picture/blink_phase.hpp"
#include "present/picture/frame_renderer.hpp"
#include "present/picture/picture_size.hpp"

namespace klovix {

namespace {

constexpr std::chrono::milliseconds kFlashLength{120};

}  // namespace

FramePresenter::FramePresenter()
    : picture_(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx, 0) {}

void FramePresenter::flashFrom(TimePoint t) { flashUntil_ = t + kFlashLength; }

FramePresenter::Changes FramePresenter::redrawAt(TimePoint t) {
  Changes changes;
  if (frame_) {
    blinks_ = frameBlinks(*frame_);
    const FrameLook look = lookOf(*frame_, blinks_, t);
    if (look != drawn_) {
      renderFrame(*frame_, look.phase, picture_);
      ++renders_;
      drawn_ = look;
      changes.picture = true;
    }
  }
  const bool flash = flashUntil_ && t < *flashUntil_;
  if (!flash) flashUntil_.reset();
  if (flash != flashShown_) {
    flashShown_ = flash;
    changes.flash = true;
  }
  return changes;
}

std::optional<TimePoint> FramePresenter::nextWake(std::optional<TimePoint> deadline,
                                                  TimePoint t) const {
  std::optional<TimePoint> wake = deadline;
  const auto earliest = [&wake](TimePoint candidate) {
    if (!wake || candidate < *wake) wake = candidate;
  };
  if (frame_ && blinks_) earliest(nextBlinkChange(t));
  if (flashShown_ && flashUntil_) earliest(*flashUntil_);
  return wake;
}

}  // namespace klovix
