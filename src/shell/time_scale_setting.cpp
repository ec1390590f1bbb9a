#include "shell/time_scale_setting.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace klovix {
namespace {

// Beyond this a pause of a second would outlast any test run.
constexpr double kLargestScale = 1e6;

}  // namespace

TimeScaleSetting parseTimeScale(const char* value) {
  if (value == nullptr) return {};
  const std::string_view text(value);
  double scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(scale) || scale < 0 || scale > kLargestScale) {
    return {1.0, "KLOVIX_TIME_SCALE: \"" + std::string(text) +
                     "\" is not a number of 0 or more, using 1"};
  }
  return {scale, {}};
}

}  // namespace klovix
