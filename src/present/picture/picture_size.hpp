#pragma once

namespace klovix {

// The picture a display shows is 640x400 pixels, the size of the 80-column
// text screen in 8x16 glyphs and of the graphics screen doubled. The screens
// it imitates showed that picture on a 4:3 tube, so its pixels were 1.2 times
// as tall as wide; circles drawn with the graphics screen's aspect are round
// only when it is shown at 4:3 again.
inline constexpr int kPictureWidthPx = 640;
inline constexpr int kPictureHeightPx = 400;

}  // namespace klovix
