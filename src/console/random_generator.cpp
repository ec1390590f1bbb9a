/*
 * Steps a 24-bit seed for each number; reseeding keeps the low byte, so the sequence after it also
 * depends on earlier draws.
 */
#include "console/random_generator.hpp"

#include <bit>

namespace klovix {

void RandomGenerator::seed(double value) {
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const auto top = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  const auto next = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  seed_ = ((top ^ next) << 8) | (seed_ & 0xFF);
}

float RandomGenerator::next() {
  seed_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(seed_) * 16598013u + 12820163u) &
                                     0xFFFFFF);
  // A 24-bit seed fits a float exactly, so even 16777215 gives less than 1.
  return static_cast<float>(seed_) / 16777216.0f;
}

}  // namespace klovix
