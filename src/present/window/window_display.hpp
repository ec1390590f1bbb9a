#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "present/picture/frame_presenter.hpp"
#include "present/window/window_output.hpp"

struct SDL_Window;
union SDL_Event;

namespace klovix {

class SignalWatch;

// The screen and keyboard in a window of their own, on SDL2 video. The
// frame is drawn into a 640x400 picture (see renderFrame), which is shown
// at 4:3 in the largest such area that the window holds, centred on black
// (see WindowOutput). F11 and Alt+Enter switch between the window and the full
// screen; closing the window ends the program with exit status 0, and a
// terminating signal with 128 + the signal (see SignalWatch).
class WindowDisplay : public Display {
 public:
  // Opens the window; nullptr when there is no video device to open it on
  // (no graphical session, or SDL_VIDEODRIVER names an absent driver).
  // `failure` then receives SDL's reason, when given.
  static std::unique_ptr<WindowDisplay> open(std::string* failure = nullptr);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // Draws the frame when it differs from what the window shows: another
  // screen version, mode, width or cursor, or another blink phase for a
  // frame that blinks. Keeps `frame` to redraw it at the blink phase changes
  // while waiting; the screens it points to must live until the next present.
  void present(const Frame& frame) override;
  // Sleeps in SDL's event wait, waking for events, the deadline, and the
  // blink phase changes and the end of a flash while they matter.
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override;
  TimePoint now() override { return MonoClock::now(); }
  // A window cannot ring; the bell is a short flash of the picture instead.
  void bell() override;

  // The picture last drawn, 640x400 pixels of 0xRRGGBB, row by row.
  const std::vector<std::uint32_t>& pixels() const { return presenter_.picture(); }
  // How many times a frame was drawn into the picture.
  std::uint64_t renderCount() const { return presenter_.renderCount(); }
  bool fullScreen() const;
  // What the window shows now, 0xRRGGBB row by row, and its size in pixels.
  std::vector<std::uint32_t> shownPixels(int& widthPx, int& heightPx) {
    return output_.readShown(widthPx, heightPx);
  }
  SDL_Window* sdlWindow() const { return window_; }

  // Brings the window up to date at time `t`: draws the kept frame if its
  // look at `t` (blink phase included) is not what the picture shows, and
  // shows the picture again if it changed, a flash began or ended, or the
  // window was uncovered. present and waitInput do this with the time now;
  // a test can see both blink phases without waiting for them.
  void redrawAt(TimePoint t);

 private:
  WindowDisplay() = default;
  bool create(std::string* failure);
  void show();
  void handle(const SDL_Event& event, std::vector<Key>& keys);
  void toggleFullScreen();

  SDL_Window* window_ = nullptr;
  WindowOutput output_;
  FramePresenter presenter_;
  bool videoStarted_ = false;
  bool exposed_ = false;
  // Set when the window was closed (0) or a terminating signal came.
  std::optional<int> endStatus_;
  std::unique_ptr<SignalWatch> signals_;
  std::uint32_t signalEvent_ = static_cast<std::uint32_t>(-1);
  // The window's place and size before the full screen, to go back to.
  int windowedX_ = 0;
  int windowedY_ = 0;
  int windowedW_ = 0;
  int windowedH_ = 0;
  // Whether the text input of the key pressed last is typed (not with Alt).
  bool typesText_ = true;
};

}  // namespace klovix
