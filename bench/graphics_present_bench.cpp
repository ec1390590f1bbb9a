// What showing the graphics screen on the terminal costs the program: the
// pure cell computation, and whole frames presented by TerminalDisplay to a
// pseudo-terminal whose other end a thread reads and throws away. The
// terminal emulator's own drawing is not counted.
//
// Run by hand: build/bench/graphics_present_bench [benchmark options]

#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/terminal/graphics_cells.hpp"
#include "present/terminal/terminal_display.hpp"

namespace klovix {
namespace {

constexpr int kFirstRadius = 210;
constexpr int kRadiusStep = 5;

// The graphics screen and its text layer, wired as the console does it.
struct Screens {
  GraphicsScreen graphics;
  TextScreen text;

  Screens() {
    text.reset(40, GraphicsScreen::kDefaultDrawingColour, 0);
    text.setSink(&graphics);
  }

  void showWord() {
    text.placeCursor(12, 1);
    for (int i = 0; i < 3; ++i) text.print(std::string(40, ' '), Separator::End);
    text.placeCursor(13, 18);
    text.print("CAT", Separator::None);
  }

  TextCells cells() const {
    TextCells out{};
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      for (int c = 1; c <= 40; ++c) out[r - 1][c - 1] = text.cell(r, c);
    }
    return out;
  }

  Frame frame(ScreenMode mode) const {
    Frame f;
    f.mode = mode;
    f.widthCols = 40;
    f.text = &text;
    if (mode == ScreenMode::Graphics) f.graphics = &graphics;
    return f;
  }
};

// The terminal side: standard input and output become the slave of a
// pseudo-terminal of 80 x 25, drained by a thread that counts the bytes.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) std::abort();
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    drain_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        pollfd fd{master_, POLLIN, 0};
        if (poll(&fd, 1, 20) <= 0) continue;
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got > 0) bytes_ += static_cast<std::size_t>(got);
      }
    });
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    stop_ = true;
    drain_.join();
  }

  std::size_t bytes() const { return bytes_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> bytes_{0};
  std::thread drain_;
};

// The whole announcement and the word: the busiest screen the program draws.
void renderAnnouncement(benchmark::State& state) {
  Screens screens;
  for (int radius = kFirstRadius; radius >= kRadiusStep; radius -= kRadiusStep) {
    screens.graphics.circle({150, 100}, static_cast<float>(radius), 2);
  }
  screens.showWord();
  const TextCells cells = screens.cells();
  const GlyphTable glyphs = glyphTableForLocale();
  TerminalGrid grid{};
  for (auto _ : state) {
    renderGraphics(screens.graphics, cells, glyphs, DotStyle::Braille, grid);
    benchmark::DoNotOptimize(grid);
  }
}
BENCHMARK(renderAnnouncement);

// One circle of the announcement, without presenting it, to tell the cost of
// the drawing itself apart from the frame below.
void drawCircle(benchmark::State& state) {
  Screens screens;
  int radius = kFirstRadius;
  for (auto _ : state) {
    screens.graphics.circle({150, 100}, static_cast<float>(radius), 2);
    radius = radius == kRadiusStep ? kFirstRadius : radius - kRadiusStep;
  }
}
BENCHMARK(drawCircle);

// The announcement as the program runs it: one more circle, then a frame.
void presentCircleFrame(benchmark::State& state, TerminalDisplay* display,
                        const PseudoTerminal* terminal) {
  Screens screens;
  int radius = kFirstRadius;
  display->present(screens.frame(ScreenMode::Graphics));
  const std::size_t bytesBefore = terminal->bytes();
  for (auto _ : state) {
    if (radius == kFirstRadius) screens.graphics.clear();
    screens.graphics.circle({150, 100}, static_cast<float>(radius), 2);
    display->present(screens.frame(ScreenMode::Graphics));
    radius = radius == kRadiusStep ? kFirstRadius : radius - kRadiusStep;
  }
  state.counters["bytes/frame"] = benchmark::Counter(
      static_cast<double>(terminal->bytes() - bytesBefore), benchmark::Counter::kAvgIterations);
}

// A frame whose screen has not changed, as a program polling the keyboard
// presents it.
void presentUnchangedFrame(benchmark::State& state, TerminalDisplay* display) {
  Screens screens;
  screens.graphics.circle({150, 100}, 100, 2);
  display->present(screens.frame(ScreenMode::Graphics));
  for (auto _ : state) display->present(screens.frame(ScreenMode::Graphics));
}

// The worst frame: the full announcement right after the text screen, so
// every cell is drawn anew.
void presentAfterTextScreen(benchmark::State& state, TerminalDisplay* display) {
  Screens screens;
  for (int radius = kFirstRadius; radius >= kRadiusStep; radius -= kRadiusStep) {
    screens.graphics.circle({150, 100}, static_cast<float>(radius), 2);
  }
  screens.showWord();
  TextScreen blank;
  blank.reset(40, 7, 0);
  Frame textFrame;
  textFrame.mode = ScreenMode::Text;
  textFrame.widthCols = 40;
  textFrame.text = &blank;
  for (auto _ : state) {
    state.PauseTiming();
    display->present(textFrame);
    state.ResumeTiming();
    display->present(screens.frame(ScreenMode::Graphics));
  }
}
}  // namespace
}  // namespace klovix

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // Standard output becomes the terminal, so the results go to standard error.
  klovix::PseudoTerminal terminal;
  std::string problem;
  std::unique_ptr<klovix::TerminalDisplay> display = klovix::TerminalDisplay::open(problem);
  if (!display) {
    std::cerr << "cannot open the terminal: " << problem << '\n';
    return 1;
  }
  benchmark::RegisterBenchmark("presentCircleFrame", klovix::presentCircleFrame, display.get(),
                               &terminal);
  benchmark::RegisterBenchmark("presentUnchangedFrame", klovix::presentUnchangedFrame,
                               display.get());
  benchmark::RegisterBenchmark("presentAfterTextScreen", klovix::presentAfterTextScreen,
                               display.get());
  benchmark::ConsoleReporter reporter(isatty(STDERR_FILENO) != 0
                                          ? benchmark::ConsoleReporter::OO_Defaults
                                          : benchmark::ConsoleReporter::OO_Tabular);
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  display.reset();
  benchmark::Shutdown();
  return 0;
}
