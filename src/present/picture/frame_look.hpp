#pragma once

#include <cstdint>

#include "console/display.hpp"
#include "present/picture/blink_phase.hpp"

namespace klovix {

// What a picture was drawn from. A frame whose look equals the one drawn
// last need not be drawn again.
struct FrameLook {
  ScreenMode mode = ScreenMode::Text;
  int widthCols = 0;
  const void* screen = nullptr;
  std::uint64_t version = 0;
  bool cursorVisible = false;
  int cursorRow = 0;
  int cursorCol = 0;
  BlinkPhase phase = BlinkPhase::Shown;
  friend bool operator==(const FrameLook&, const FrameLook&) = default;
};

// The look of `frame` at time `t`; the blink phase counts only when the
// frame `blinks` (see frameBlinks).
FrameLook lookOf(const Frame& frame, bool blinks, TimePoint t);

}  // namespace klovix
