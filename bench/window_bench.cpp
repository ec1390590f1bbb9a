// How long the window takes to show a frame: drawing the picture alone, and
// the whole present (drawing, upload, scaling, presenting) on a changed and
// on an unchanged frame; how quickly a poll with nothing waiting returns, and
// the CPU of a pause with blinking on the screen (its CPU column against its
// time: a loop that polled instead of sleeping would use all of it). Runs
// on SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise, e.g.
//   build/bench/window_bench
//   SDL_VIDEODRIVER=x11 build/bench/window_bench
//   SDL_RENDER_DRIVER=software build/bench/window_bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/picture/blink_phase.hpp"
#include "present/picture/frame_renderer.hpp"
#include "present/window/window_display.hpp"
#include "present/window/window_layout.hpp"

namespace klovix {
namespace {

// A full 80-column screen of text in many colours, some of it blinking.
TextScreen busyScreen() {
  TextScreen screen;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int col = 1; col <= TextScreen::kMaxCols; ++col) {
      Cell& cell = screen.cellAt(row, col);
      // Letter and foreground change from one column to the next, the background only from row to
      // row. Row 1, column 1 gets 'A' + 8 = 'I', foreground 2 and background 1.
      cell.ch = static_cast<std::uint8_t>('A' + (row * 7 + col) % 26);
      cell.fg = static_cast<std::uint8_t>((row + col) % 32);
      cell.bg = static_cast<std::uint8_t>(row % 8);
    }
  }
  return screen;
}

GraphicsScreen drawnGraphics() {
  GraphicsScreen screen;
  // Fifty circles with radii 2, 6, 10 up to 198. The colour cycles through 3, 1, 2 and is never 0:
  // radius 2 gives 1 + 2 = 3, radius 6 gives 1 + 0 = 1.
  for (int r = 2; r < 200; r += 4) screen.circle({160, 100}, static_cast<float>(r), 1 + r % 3);
  screen.box({10, 10}, {309, 189}, 3);
  return screen;
}

// The frame holds only a pointer, so the screen must outlive it. Mode and width keep the defaults
// of Frame.
Frame textFrame(const TextScreen& screen) {
  Frame frame;
  frame.text = &screen;
  return frame;
}

// Both screens are held by pointer and must outlive the frame.
Frame graphicsFrame(const TextScreen& text, const GraphicsScreen& graphics) {
  Frame frame;
  frame.mode = ScreenMode::Graphics;
  frame.widthCols = 40;
  frame.text = &text;
  frame.graphics = &graphics;
  return frame;
}

std::unique_ptr<WindowDisplay> openWindow(benchmark::State& state) {
  // The final 0 keeps a driver already set in the environment. This has to come before the window
  // is opened, as SDL picks its video driver when it starts up.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::string failure;
  std::unique_ptr<WindowDisplay> window = WindowDisplay::open(&failure);
  // The null pointer is still returned, so each caller must check it and leave before its loop.
  if (!window) state.SkipWithError(("no window: " + failure).c_str());
  return window;
}

void renderText80(benchmark::State& state) {
  const TextScreen screen = busyScreen();
  // Allocated once outside the loop, so the timing covers drawing and not memory allocation. The
  // size_t operand makes the multiplication run in that type rather than in int.
  std::vector<std::uint32_t> picture(std::size_t{kPictureWidthPx} * kPictureHeightPx);
  for (auto _ : state) {
    renderFrame(textFrame(screen), BlinkPhase::Shown, picture);
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(renderText80);

void renderGraphics(benchmark::State& state) {
  const TextScreen text;
  const GraphicsScreen graphics = drawnGraphics();
  std::vector<std::uint32_t> picture(std::size_t{kPictureWidthPx} * kPictureHeightPx);
  for (auto _ : state) {
    renderFrame(graphicsFrame(text, graphics), BlinkPhase::Shown, picture);
    benchmark::DoNotOptimize(picture.data());
  }
}
BENCHMARK(renderGraphics);

void presentChangedText80(benchmark::State& state) {
  std::unique_ptr<WindowDisplay> window = openWindow(state);
  if (!window) return;
  TextScreen screen = busyScreen();
  for (auto _ : state) {
    // The cells stay the same; without this call each pass would present an untouched screen,
    // which is the case presentUnchanged measures.
    screen.touch();
    window->present(textFrame(screen));
  }
}
BENCHMARK(presentChangedText80)->Unit(benchmark::kMicrosecond);

void presentChangedGraphics(benchmark::State& state) {
  std::unique_ptr<WindowDisplay> window = openWindow(state);
  if (!window) return;
  const TextScreen text;
  GraphicsScreen graphics = drawnGraphics();
  int x = 0;
  for (auto _ : state) {
    // One dot per frame, moving right along the top row; the remainder brings x back to 0 after
    // the last column, so it stays on the screen.
    graphics.plot({x++ % GraphicsScreen::kWidthPx, 0}, 3);
    window->present(graphicsFrame(text, graphics));
  }
}
BENCHMARK(presentChangedGraphics)->Unit(benchmark::kMicrosecond);

void presentUnchanged(benchmark::State& state) {
  std::unique_ptr<WindowDisplay> window = openWindow(state);
  if (!window) return;
  const TextScreen screen = busyScreen();
  // The first frame is presented before timing starts, so the loop sees only repeats of a screen
  // already shown.
  window->present(textFrame(screen));
  for (auto _ : state) window->present(textFrame(screen));
}
BENCHMARK(presentUnchanged)->Unit(benchmark::kMicrosecond);

void pollWithNothingWaiting(benchmark::State& state) {
  std::unique_ptr<WindowDisplay> window = openWindow(state);
  if (!window) return;
  std::vector<Key> keys;
  for (auto _ : state) window->waitInput(window->now(), keys);
}
BENCHMARK(pollWithNothingWaiting)->Unit(benchmark::kMicrosecond);

// Four phase changes of a blinking cell.
void blinkingPause(benchmark::State& state) {
  std::unique_ptr<WindowDisplay> window = openWindow(state);
  if (!window) return;
  TextScreen screen;
  screen.cellAt(1, 1) = Cell{'B', 31, 0};
  window->present(textFrame(screen));
  std::vector<Key> keys;
  for (auto _ : state) window->waitInput(window->now() + 4 * kBlinkPhaseLength, keys);
}
BENCHMARK(blinkingPause)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace klovix

BENCHMARK_MAIN();
