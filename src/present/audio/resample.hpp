#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "console/speaker.hpp"

namespace klovix {

// The samples of `block` at `sampleRate`, by linear interpolation: good
// enough for speech, which the engines synthesise at a lower rate than the
// audio device plays.
std::shared_ptr<const std::vector<std::int16_t>> resampled(const SampleBlock& block,
                                                           int sampleRate);

}  // namespace klovix
