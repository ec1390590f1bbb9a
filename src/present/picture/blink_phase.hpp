#pragma once

#include <chrono>

#include "console/display.hpp"

namespace klovix {

// Blinking text and the line-input cursor blink together, on and off twice a
// second, in phases counted on the monotonic clock so that every redraw
// agrees on the phase whatever woke it.
enum class BlinkPhase { Shown, Hidden };

inline constexpr std::chrono::milliseconds kBlinkPhaseLength{250};

BlinkPhase blinkPhaseAt(TimePoint t);
// The first moment after `t` at which the phase changes.
TimePoint nextBlinkChange(TimePoint t);

}  // namespace klovix
