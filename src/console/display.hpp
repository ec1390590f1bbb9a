#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/keys.hpp"

namespace klovix {

class TextScreen;
class GraphicsScreen;

enum class ScreenMode { Text, Graphics };

using MonoClock = std::chrono::steady_clock;
using TimePoint = MonoClock::time_point;

// Everything a backend needs to show the machine's screen at one moment.
struct Frame {
  ScreenMode mode = ScreenMode::Text;
  int widthCols = 80;
  const TextScreen* text = nullptr;
  const GraphicsScreen* graphics = nullptr;  // set in graphics mode
  bool cursorVisible = false;
  int cursorRow = 1;  // where the visible cursor stands (never past the end)
  int cursorCol = 1;
};

// What a wait for input brought.
struct WaitResult {
  // The program must end now (hang-up, terminate signal, window closed, end
  // of a headless script), with this exit status.
  std::optional<int> endStatus;
};

// The screen and keyboard of a backend. All calls come from the program's
// one thread; none throws.
class Display {
 public:
  virtual ~Display() = default;

  // Shows `frame`. Called whenever the program is about to wait (for a key, a
  // line or a pause), so one page costs one update. May block briefly on the
  // output device, never on input.
  virtual void present(const Frame& frame) = 0;

  // Blocks until at least one key has arrived or `deadline` has passed
  // (no deadline: until a key arrives), appending every key that arrived, in
  // order, to `keys`. Sleeps on the input device; never spins.
  virtual WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) = 0;

  // The monotonic clock that `waitInput` deadlines are measured on.
  virtual TimePoint now() = 0;

  // The terminal's own bell, for a beep when there is no speaker.
  virtual void bell() = 0;
};

// The local date and time of day.
struct LocalTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  double second = 0;  // with its fraction, 0 <= second < 60
};

// The wall clock, for the date and time texts.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual LocalTime localTime() = 0;
};

}  // namespace klovix
