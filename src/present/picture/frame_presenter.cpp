/*
 * Redraws are kept to what changed by comparing the kept frame's look with the look last drawn.
 * redrawAt() first works out whether the frame blinks, then draws nothing, a few cells or the
 * whole picture, and last updates the flash. nextWake() relies on the state redrawAt() leaves
 * behind, so a display redraws first and then asks how long it may sleep.
 */
#include "present/picture/frame_presenter.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "console/font.hpp"
#include "console/text_screen.hpp"
#include "present/picture/blink_phase.hpp"
#include "present/picture/frame_renderer.hpp"
#include "present/picture/picture_size.hpp"

namespace klovix {

namespace {

constexpr std::chrono::milliseconds kFlashLength{120};
// Text colours from 16 on blink.
constexpr int kBlinkingColours = 16;
constexpr int kGlyphRowsPx = 16;

// The cells of a text frame that blink by their colour, as (row, col),
// leaving out blanks, which look the same in both phases.
std::vector<std::pair<int, int>> blinkingCells(const Frame& frame) {
  std::vector<std::pair<int, int>> cells;
  if (frame.mode == ScreenMode::Graphics || frame.text == nullptr) return cells;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= frame.widthCols; ++col) {
      const Cell& cell = frame.text->cell(row, col);
      // Only the foreground colour makes a cell blink: 15 is steady, 16 is the first that blinks.
      if (cell.fg < kBlinkingColours) continue;
      const auto glyph = glyph8x16(cell.ch);
      if (std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t bits) { return bits != 0; })) {
        cells.emplace_back(row, col);
      }
    }
  }
  return cells;
}

}  // namespace

FramePresenter::FramePresenter()
    : picture_(static_cast<std::size_t>(kPictureWidthPx) * kPictureHeightPx, 0) {}

// A second bell moves the end of the flash: rung at 0 and 100 ms, it lasts until 220 ms.
void FramePresenter::flashFrom(TimePoint t) { flashUntil_ = t + kFlashLength; }

FramePresenter::Changes FramePresenter::redrawAt(TimePoint t) {
  Changes changes;
  if (frame_) {
    // What blinks changes only with the screen's content or cursor.
    const FrameLook steady = lookOf(*frame_, false, t);
    // The steady look has its phase fixed at Shown, so a phase change alone does not scan all
    // cells again. An empty optional differs from any look, so the first frame is always scanned.
    if (steady != blinkCheckedFor_) {
      blinks_ = frameBlinks(*frame_);
      blinkingCells_ = blinkingCells(*frame_);
      blinkCheckedFor_ = steady;
    }
    const FrameLook look = lookOf(*frame_, blinks_, t);
    if (look != drawn_) {
      if (onlyPhaseChanged(look)) {
        // Only the blinking cells and the cursor's cell look different.
        changes.firstRow = kPictureHeightPx;
        const auto draw = [&](int row, int col) {
          renderTextCell(*frame_, row, col, look.phase, picture_);
          // The range grows to cover the cells drawn: text rows 3 and 10 give picture rows 32 to
          // 160, end exclusive.
          changes.firstRow = std::min(changes.firstRow, (row - 1) * kGlyphRowsPx);
          changes.endRow = std::max(changes.endRow, row * kGlyphRowsPx);
        };
        for (const auto& [row, col] : blinkingCells_) draw(row, col);
        // The cursor may stand on a steady character or a blank, which blinkingCells_ leaves out,
        // so its cell is drawn separately.
        if (frame_->cursorVisible) draw(frame_->cursorRow, frame_->cursorCol);
      } else {
        renderFrame(*frame_, look.phase, picture_);
        changes.endRow = kPictureHeightPx;
      }
      ++renders_;
      drawn_ = look;
      changes.picture = true;
    }
  }
  const bool flash = flashUntil_ && t < *flashUntil_;
  if (!flash) flashUntil_.reset();
  // Only the start and the end of a flash are reported; redraws in between leave changes.flash
  // false.
  if (flash != flashShown_) {
    flashShown_ = flash;
    changes.flash = true;
  }
  return changes;
}

bool FramePresenter::onlyPhaseChanged(const FrameLook& look) const {
  // Past a few dozen blinking cells the whole picture is as quick.
  constexpr std::size_t kFewCells = 64;
  if (!drawn_ || blinkingCells_.size() > kFewCells || look.mode != ScreenMode::Text ||
      frame_->text == nullptr) {
    return false;
  }
  // With the phase made equal, any remaining difference, such as a moved cursor or a new version,
  // calls for a full draw.
  FrameLook samePhase = *drawn_;
  samePhase.phase = look.phase;
  return samePhase == look;
}

std::optional<TimePoint> FramePresenter::nextWake(std::optional<TimePoint> deadline,
                                                  TimePoint t) const {
  std::optional<TimePoint> wake = deadline;
  const auto earliest = [&wake](TimePoint candidate) {
    if (!wake || candidate < *wake) wake = candidate;
  };
  if (frame_ && blinks_) earliest(nextBlinkChange(t));
  // A flash counts only once redrawAt() has shown it. With a deadline in 500 ms, a phase change in
  // 200 and a flash end in 90, the wait ends after 90.
  if (flashShown_ && flashUntil_) earliest(*flashUntil_);
  return wake;
}

}  // namespace klovix
