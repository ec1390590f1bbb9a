#include "present/picture/blink_phase.hpp"

namespace klovix {

namespace {

// Steady-clock times before its epoch do not occur; counting from the epoch
// keeps the phase a plain division.
long long phaseNumber(TimePoint t) { return t.time_since_epoch() / kBlinkPhaseLength; }

}  // namespace

BlinkPhase blinkPhaseAt(TimePoint t) {
  return phaseNumber(t) % 2 == 0 ? BlinkPhase::Shown : BlinkPhase::Hidden;
}

TimePoint nextBlinkChange(TimePoint t) {
  return TimePoint{} +
         std::chrono::duration_cast<TimePoint::duration>(kBlinkPhaseLength) * (phaseNumber(t) + 1);
}

}  // namespace klovix
