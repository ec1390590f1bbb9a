#include "present/web/web_display.hpp"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "console/font.hpp"
#include "console/text_screen.hpp"
#include "present/web/web_keys.hpp"
#include "present/window/frame_renderer.hpp"
#include "present/window/typed_text.hpp"
#include "present/window/window_layout.hpp"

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

constexpr std::chrono::milliseconds kFlashLength{120};
constexpr std::size_t kPixels = std::size_t{kPictureWidthPx} * kPictureHeightPx;
constexpr int kEventTextBytes = 64;
// Text colours from 16 on blink.
constexpr int kBlinkingColours = 16;
constexpr int kGlyphRowsPx = 16;
constexpr std::uint32_t kNeverShown = 0xFFFFFFFFu;  // pictures are 0x00RRGGBB

// The cells of a text frame that blink by their colour, as (row, col),
// leaving out blanks, which look the same in both phases.
std::vector<std::pair<int, int>> blinkingCells(const Frame& frame) {
  std::vector<std::pair<int, int>> cells;
  if (frame.mode == ScreenMode::Graphics || frame.text == nullptr) return cells;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= frame.widthCols; ++col) {
      const Cell& cell = frame.text->cell(row, col);
      if (cell.fg < kBlinkingColours) continue;
      const auto glyph = glyph8x16(cell.ch);
      if (std::any_of(glyph.begin(), glyph.end(), [](std::uint8_t bits) { return bits != 0; })) {
        cells.emplace_back(row, col);
      }
    }
  }
  return cells;
}

}  // namespace

// No pixel of a picture is ever kNeverShown, so the first one goes to the
// page whole.
WebDisplay::WebDisplay()
    : picture_(kPixels, 0), shown_(kPixels, kNeverShown), rgba_(kPixels * 4, 0) {}

void WebDisplay::present(const Frame& frame) {
  frame_ = frame;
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
  bool changed = false;
  bool whole = false;
  // The rows of the picture that may have changed.
  int firstRow = 0;
  int endRow = 0;
  if (frame_) {
    // What blinks changes only with the screen's content or cursor.
    const FrameLook steady = lookOf(*frame_, false, t);
    if (steady != blinkCheckedFor_) {
      blinks_ = frameBlinks(*frame_);
      blinkingCells_ = blinkingCells(*frame_);
      blinkCheckedFor_ = steady;
    }
    const FrameLook look = lookOf(*frame_, blinks_, t);
    if (look != drawn_) {
      if (onlyPhaseChanged(look)) {
        // Only the blinking cells and the cursor's cell look different.
        firstRow = kPictureHeightPx;
        const auto draw = [&](int row, int col) {
          renderTextCell(*frame_, row, col, look.phase, picture_);
          firstRow = std::min(firstRow, (row - 1) * kGlyphRowsPx);
          endRow = std::max(endRow, row * kGlyphRowsPx);
        };
        for (const auto& [row, col] : blinkingCells_) draw(row, col);
        if (frame_->cursorVisible) draw(frame_->cursorRow, frame_->cursorCol);
      } else {
        renderFrame(*frame_, look.phase, picture_);
        endRow = kPictureHeightPx;
      }
      drawn_ = look;
      changed = true;
    }
  }
  const bool flash = flashUntil_ && t < *flashUntil_;
  if (!flash) flashUntil_.reset();
  if (flash != flashShown_) {
    flashShown_ = flash;
    changed = true;
    whole = true;
  }
  if (changed) show(whole, firstRow, endRow);
}

bool WebDisplay::onlyPhaseChanged(const FrameLook& look) const {
  // Past a few dozen blinking cells the whole picture is as quick.
  constexpr std::size_t kFewCells = 64;
  if (!drawn_ || blinkingCells_.size() > kFewCells || look.mode != ScreenMode::Text ||
      frame_->text == nullptr) {
    return false;
  }
  FrameLook samePhase = *drawn_;
  samePhase.phase = look.phase;
  return samePhase == look;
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
  for (int y = scanFirstRow; y < scanEndRow; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * kPictureWidthPx;
    const std::uint32_t* now = picture_.data() + start;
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
                      flashShown_ ? 1 : 0);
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
    const std::optional<TimePoint> wake = nextWake(deadline, t);
    double ms = -1;
    if (wake) ms = std::max(0.0, std::chrono::duration<double, std::milli>(*wake - t).count());
    const bool blinkOnly = wake && wake != deadline && !flashShown_;
    klovix_wait_event(ms, blinkOnly ? 1 : 0);
  }
}

std::optional<TimePoint> WebDisplay::nextWake(std::optional<TimePoint> deadline,
                                              TimePoint t) const {
  std::optional<TimePoint> wake = deadline;
  const auto earliest = [&wake](TimePoint candidate) {
    if (!wake || candidate < *wake) wake = candidate;
  };
  if (frame_ && blinks_) earliest(nextBlinkChange(t));
  if (flashShown_ && flashUntil_) earliest(*flashUntil_);
  return wake;
}

void WebDisplay::bell() {
  const TimePoint t = now();
  flashUntil_ = t + kFlashLength;
  redrawAt(t);
}

}  // namespace klovix
