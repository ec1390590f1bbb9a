/*
 * A frame is reduced to the few values that decide its picture, so that two can be compared
 * without reading cells or pixels; the screen's address and version stand for its content.
 */
#include "present/picture/frame_look.hpp"

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"

namespace klovix {

FrameLook lookOf(const Frame& frame, bool blinks, TimePoint t) {
  // Graphics mode without a graphics screen falls back to the text screen, as renderFrame does.
  const bool graphics = frame.mode == ScreenMode::Graphics && frame.graphics != nullptr;
  FrameLook look{frame.mode,
                 frame.widthCols,
                 graphics ? static_cast<const void*>(frame.graphics) : frame.text,
                 0,
                 frame.cursorVisible,
                 frame.cursorRow,
                 frame.cursorCol,
                 blinks ? blinkPhaseAt(t) : BlinkPhase::Shown};
  if (graphics) {
    look.version = frame.graphics->version();
  } else if (frame.text != nullptr) {
    look.version = frame.text->version();
  }
  return look;
}

}  // namespace klovix
