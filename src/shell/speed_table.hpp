#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace klovix {

// One row of the speed table: the delay counts that time the test's pauses
// on a machine of that speed.
struct SpeedSetting {
  float speedMhz = 0;
  std::string_view speedLabel;
  float circleDelay = 0;
  float pauseDelay = 0;
  float boxDelay = 0;
  float flashDelayLong = 0;
  float flashDelayShort = 0;
};

inline constexpr std::array<SpeedSetting, 7> kSpeedTable = {{
    {8, "8 MHZ", 2, 1500, 2, 800, 270},
    {16, "16 MHZ", 56, 2625, 62, 1600, 540},
    {20, "20 MHZ", 100, 3750, 112, 2000, 675},
    {25, "25 MHZ", 144, 4875, 162, 2500, 844},
    {33, "33 MHZ", 175, 6000, 200, 3300, 1114},
    {50, "50 MHZ", 300, 8500, 350, 5000, 1688},
    {66, "66 MHZ", 350, 12000, 400, 6600, 2228},
}};

// The row whose speed equals `speedMhz` exactly, if any.
std::optional<SpeedSetting> lookupSpeed(float speedMhz);

}  // namespace klovix
