#pragma once

#include <cstdint>

namespace klovix {

// The 24-bit linear congruential generator whose sequence the test's word
// choice depends on, reproduced bit for bit.
class RandomGenerator {
 public:
  static constexpr std::uint32_t kStartSeed = 327680;  // 0x050000

  // Replaces bits 8-23 of the seed with the XOR of the two most significant
  // 16-bit words of `value` as an IEEE-754 double; bits 0-7 stay.
  void seed(double value);
  // The next number r, 0 <= r < 1.
  float next();
  std::uint32_t state() const { return seed_; }

 private:
  std::uint32_t seed_ = kStartSeed;
};

}  // namespace klovix
