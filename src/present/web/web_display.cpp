#include "present/web/web_display.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "console/text_screen.hpp"
#include "present/picture/picture_size.hpp"
#include "present/picture/typed_text.hpp"
#include "present/web/web_keys.hpp"

// The page's side is `klovixPage`, which bridge.js sets (screen.js draws).

// JavaScript inside: clang-format would split its === and !==.
// clang-format off
// Takes the oldest waiting page event into `text`: returns -1 when there is
// none; otherwise bit 0 set for a key press (text holds KeyboardEvent.key,
// bit 1 Ctrl, bit 2 Alt) or bit 3 set for typed text (text holds it).
EM_JS(int, klovix_next_event, (char* text, int capacity), {
  const event = klovixPage.nextEvent();
  if (!event) return -1;
  stringToUTF8(event.type === 'key' ? event.key : event.data, text, capacity);
  if (event.type !== 'key') return 8;
  return 1 | (event.ctrl ? 2 : 0) | (event.alt ? 4 : 0);
});

// Suspends the program until a page event arrives or `ms` have passed
// (ms < 0: no time limit). `blinkOnly` says that the time limit is only the
// next blink phase change, which a hidden page need not wake for.
EM_ASYNC_JS(void, klovix_wait_event, (double ms, int blinkOnly),
            { await klovixPage.waitEvent(ms, blinkOnly !== 0); });

// Shows the rectangle from `firstCol`, `firstRow` to `endCol`, `endRow`
// (exclusive) of the picture at `rgba`, `width` pixels a row, with the
// bell's flash over it when `flash` is set.
EM_JS(void, klovix_show_picture,
      (const unsigned char* rgba, int width, int firstCol, int endCol, int firstRow, int endRow,
       int flash), {
        klovixPage.showPicture(HEAPU8.subarray(rgba + firstRow * width * 4, rgba + endRow * width * 4),
                               width, firstRow, endRow - firstRow, flash !== 0, firstCol,
                               endCol - firstCol);
      });

// Tells the page where the text screen's cells are, so that it can read the
// characters on the screen (the browser tests do) without calling into the
// program while it waits.
EM_JS(void, klovix_text_cells,
      (const void* first, int rowStride, int colStride, int widthCols, int graphics), {
        klovixPage.setTextCells({first, rowStride, colStride, widthCols, graphics : graphics !== 0});
      });
// clang-format on

namespace klovix {

namespace {

constexpr std::size_t kPixels = std::size_t{kPictureWidthPx} * kPictureHeightPx;
constexpr int kEventTextBytes = 64;
constexpr std::uint32_t kNeverShown = 0xFFFFFFFFu;  // pictures are 0x00RRGGBB

}  // namespace

// No pixel of a picture is ever kNeverShown, so the first one goes to the
// page whole.
WebDisplay::WebDisplay() : shown_(kPixels, kNeverShown), rgba_(kPixels * 4, 0) {}

void WebDisplay::present(const Frame& frame) {
  presenter_.keep(frame);
  if (frame.text != nullptr) {
    const auto address = [&frame](int row, int col) {
      return reinterpret_cast<const char*>(&frame.text->cell(row, col));
    };
    klovix_text_cells(address(1, 1), static_cast<int>(address(2, 1) - address(1, 1)),
                      static_cast<int>(address(1, 2) - address(1, 1)), frame.widthCols,
                      frame.mode == ScreenMode::Graphics ? 1 : 0);
  }
  redrawAt(now());
}

void WebDisplay::redrawAt(TimePoint t) {
  // A flash that begins or ends changes every row.
  const FramePresenter::Changes changes = presenter_.redrawAt(t);
  if (changes.any()) show(changes.flash, changes.firstRow, changes.endRow);
}

void WebDisplay::show(bool whole, int scanFirstRow, int scanEndRow) {
  // Only the rectangle that changed goes to the canvas: a blinking cursor
  // costs one cell, not the whole picture. Rows are compared whole first
  // (memcmp is quick), and only changed rows are looked at pixel by pixel.
  int firstRow = whole ? 0 : kPictureHeightPx;
  int endRow = whole ? kPictureHeightPx : 0;
  int firstCol = whole ? 0 : kPictureWidthPx;
  int endCol = whole ? kPictureWidthPx : 0;
  auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  const std::vector<std::uint32_t>& picture = presenter_.picture();
  for (int y = scanFirstRow; y < scanEndRow; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * kPictureWidthPx;
    const std::uint32_t* now = picture.data() + start;
    std::uint32_t* before = shown_.data() + start;
    if (std::memcmp(now, before, kPictureWidthPx * sizeof(std::uint32_t)) == 0) continue;
    int x = 0;
    while (now[x] == before[x]) ++x;
    int last = kPictureWidthPx - 1;
    while (now[last] == before[last]) --last;
    firstRow = std::min(firstRow, y);
    endRow = y + 1;
    firstCol = std::min(firstCol, x);
    endCol = std::max(endCol, last + 1);
    for (; x <= last; ++x) {
      // The canvas wants R, G, B, A bytes; wasm is little-endian.
      const std::uint32_t rgb = now[x];
      out[start + x] =
          0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
      before[x] = rgb;
    }
  }
  if (firstRow >= endRow) return;
  klovix_show_picture(rgba_.data(), kPictureWidthPx, firstCol, endCol, firstRow, endRow,
                      presenter_.flashShown() ? 1 : 0);
}

void WebDisplay::takeEvents(std::vector<Key>& keys) {
  std::array<char, kEventTextBytes> text{};
  for (;;) {
    const int kind = klovix_next_event(text.data(), static_cast<int>(text.size()));
    if (kind < 0) return;
    if ((kind & 8) != 0) {
      if (appendTypedText(text.data(), keys) > 0) bell();
      continue;
    }
    const WebModifiers mods{(kind & 2) != 0, (kind & 4) != 0};
    if (const std::optional<Key> key = translateWebKey(text.data(), mods)) keys.push_back(*key);
  }
}

WaitResult WebDisplay::waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) {
  const std::size_t before = keys.size();
  for (;;) {
    takeEvents(keys);
    const TimePoint t = now();
    redrawAt(t);
    if (keys.size() > before) return {};
    if (deadline && t >= *deadline) return {};
    const std::optional<TimePoint> wake = presenter_.nextWake(deadline, t);
    double ms = -1;
    if (wake) ms = std::max(0.0, std::chrono::duration<double, std::milli>(*wake - t).count());
    const bool blinkOnly = wake && wake != deadline && !presenter_.flashShown();
    klovix_wait_event(ms, blinkOnly ? 1 : 0);
  }
}

void WebDisplay::bell() {
  const TimePoint t = now();
  presenter_.flashFrom(t);
  redrawAt(t);
}

}  // namespace klovix
