#include "present/web/web_display.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "console/text_screen.hpp"
#include "present/picture/picture_size.hpp"
#include "present/picture/typed_text.hpp"
#include "present/web/web_keys.hpp"

// The page's side lives in klovix-page.js as `klovixPage`.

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
// (ms < 0: no time limit).
EM_ASYNC_JS(void, klovix_wait_event, (double ms), { await klovixPage.waitEvent(ms); });

// Shows rows `firstRow` to `endRow` (exclusive) of the picture at `rgba`,
// `width` pixels a row, with the bell's flash over it when `flash` is set.
EM_JS(void, klovix_show_picture,
      (const unsigned char* rgba, int width, int firstRow, int endRow, int flash), {
        klovixPage.showPicture(HEAPU8.subarray(rgba + firstRow * width * 4, rgba + endRow * width * 4),
                               width, firstRow, endRow - firstRow, flash !== 0);
      });

// Tells the page where the text screen's cells are, so that it can read the
// characters on the screen (the browser tests do) without calling into the
// program while it waits.
EM_JS(void, klovix_text_cells,
      (const void* first, int rowStride, int colStride, int widthCols, int graphics), {
        klovixPage.textCells = {first, rowStride, colStride, widthCols, graphics : graphics !== 0};
      });
// clang-format on

namespace klovix {

namespace {

constexpr std::size_t kPixels = std::size_t{kPictureWidthPx} * kPictureHeightPx;
constexpr int kEventTextBytes = 64;

}  // namespace

WebDisplay::WebDisplay() : rgba_(kPixels * 4, 0) {}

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
  if (changes.any()) show(changes.flash);
}

void WebDisplay::show(bool whole) {
  // The canvas wants R, G, B, A bytes; wasm is little-endian. Only the band
  // of rows that changed goes to the canvas: a blinking cursor costs a few
  // rows, not the whole picture.
  auto* out = reinterpret_cast<std::uint32_t*>(rgba_.data());
  const std::vector<std::uint32_t>& picture = presenter_.picture();
  int firstRow = whole ? 0 : kPictureHeightPx;
  int endRow = whole ? kPictureHeightPx : 0;
  for (int y = 0; y < kPictureHeightPx; ++y) {
    bool changed = false;
    const std::size_t start = static_cast<std::size_t>(y) * kPictureWidthPx;
    for (std::size_t i = start; i < start + kPictureWidthPx; ++i) {
      const std::uint32_t rgb = picture[i];
      const std::uint32_t rgba =
          0xFF000000u | ((rgb & 0xFFu) << 16) | (rgb & 0xFF00u) | ((rgb >> 16) & 0xFFu);
      changed = changed || out[i] != rgba;
      out[i] = rgba;
    }
    if (changed) {
      firstRow = std::min(firstRow, y);
      endRow = y + 1;
    }
  }
  if (firstRow >= endRow) return;
  klovix_show_picture(rgba_.data(), kPictureWidthPx, firstRow, endRow,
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
    klovix_wait_event(ms);
  }
}

void WebDisplay::bell() {
  const TimePoint t = now();
  presenter_.flashFrom(t);
  redrawAt(t);
}

}  // namespace klovix
