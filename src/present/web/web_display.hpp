#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "console/display.hpp"
#include "present/picture/frame_presenter.hpp"

namespace klovix {

// The screen and keyboard in a web page: the frame is drawn into the same
// 640x400 picture as the window's (see renderFrame) and handed to the page's
// canvas, which shows it at 4:3 with sharp pixels; keys come from the page's
// key and text-input events. Waiting suspends the program (asyncify) until
// an event or the deadline wakes it, so an idle page runs no code.
class WebDisplay : public Display {
 public:
  WebDisplay();

  // Draws the frame when it looks different from the picture shown. Keeps
  // `frame` to redraw it at the blink phase changes while waiting; the
  // screens it points to must live until the next present.
  void present(const Frame& frame) override;
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override;
  TimePoint now() override { return MonoClock::now(); }
  // A page cannot ring; the bell is a short flash of the picture instead.
  void bell() override;

 private:
  void redrawAt(TimePoint t);
  // Hands the picture to the page: all of it, or only what changed of the
  // rows from `scanFirstRow` to `scanEndRow` (exclusive).
  void show(bool whole, int scanFirstRow, int scanEndRow);
  void takeEvents(std::vector<Key>& keys);

  FramePresenter presenter_;
  std::vector<std::uint32_t> shown_;  // the picture last handed to the page
  std::vector<std::uint8_t> rgba_;    // shown_ as the canvas takes it
};

}  // namespace klovix
