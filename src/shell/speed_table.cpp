/*
 * Finds a speed's row by exact comparison, which works because the table's whole numbers have
 * exact float values: 33 matches, 33.5 gives nothing.
 */
#include "shell/speed_table.hpp"

namespace klovix {

std::optional<SpeedSetting> lookupSpeed(float speedMhz) {
  for (const SpeedSetting& row : kSpeedTable) {
    if (row.speedMhz == speedMhz) return row;
  }
  return std::nullopt;
}

}  // namespace klovix
