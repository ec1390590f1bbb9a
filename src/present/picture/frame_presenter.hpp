#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "console/display.hpp"
#include "present/picture/frame_look.hpp"

namespace klovix {

// What a display that shows a 640x400 picture keeps between redraws: the
// frame last presented, the look the picture was drawn with, and the bell's
// flash. It decides when the picture must be drawn again; the display only
// shows what changed.
class FramePresenter {
 public:
  FramePresenter();

  // What a redraw changed: the picture was drawn anew (rows `firstRow` to
  // `endRow`, exclusive, of it), the flash began or ended. Either means the
  // display shows the picture again.
  struct Changes {
    bool picture = false;
    bool flash = false;
    int firstRow = 0;
    int endRow = 0;
    bool any() const { return picture || flash; }
  };

  // Keeps `frame` to draw it now and at the blink phase changes; the
  // screens it points to must live until the next frame.
  void keep(const Frame& frame) { frame_ = frame; }
  // Starts the bell's short flash at `t`.
  void flashFrom(TimePoint t);
  // Draws the kept frame if its look at `t` (blink phase included) is not
  // what the picture shows, and ends the flash once its time is over. When
  // only the blink phase of a text frame with few blinking cells changed,
  // only those cells and the cursor's are drawn.
  Changes redrawAt(TimePoint t);
  // When a wait must wake to redraw: the deadline, or earlier the next blink
  // phase change of a blinking frame or the end of the flash shown.
  std::optional<TimePoint> nextWake(std::optional<TimePoint> deadline, TimePoint t) const;

  // The picture, 0xRRGGBB row by row.
  const std::vector<std::uint32_t>& picture() const { return picture_; }
  bool flashShown() const { return flashShown_; }
  // How many times a frame was drawn into the picture.
  std::uint64_t renderCount() const { return renders_; }

 private:
  // Whether `look` differs from the picture drawn only in the blink phase of
  // a text frame with few blinking cells.
  bool onlyPhaseChanged(const FrameLook& look) const;

  std::vector<std::uint32_t> picture_;
  std::optional<Frame> frame_;
  std::optional<FrameLook> drawn_;
  bool blinks_ = false;
  std::vector<std::pair<int, int>> blinkingCells_;  // (row, col) of blinking colours
  std::optional<FrameLook> blinkCheckedFor_;
  std::optional<TimePoint> flashUntil_;
  bool flashShown_ = false;
  std::uint64_t renders_ = 0;
};

}  // namespace klovix
