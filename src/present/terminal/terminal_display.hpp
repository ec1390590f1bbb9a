#pragma once

#include <signal.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "console/text_screen.hpp"
#include "present/terminal/glyph_table.hpp"
#include "present/terminal/graphics_cells.hpp"
#include "present/terminal/key_decoder.hpp"

struct screen;  // the curses SCREEN, kept out of this header with its macros

namespace klovix {

// The program's screen and keyboard on the terminal of standard input and
// output, through ncursesw. The screen stands at the top left of the
// terminal; a 40-column cell takes two terminal columns. While the terminal
// is smaller than 80 x 25 a notice asks for a larger window and the program
// is held, its keys kept for later.
//
// Terminating signals (SIGINT, SIGQUIT, SIGTERM, SIGHUP), SIGWINCH, SIGTSTP
// and SIGCONT are blocked for the object's lifetime and read from a
// signalfd, so a signal ends the program through waitInput and the
// destructor restores the terminal. Ctrl+Z (and SIGTSTP) gives the terminal
// back and stops the program until the shell continues it. Child processes
// inherit the blocked mask and must reset it.
class TerminalDisplay : public Display {
 public:
  // Opens the terminal. Without a usable terminal on standard input and
  // output it returns nullptr and says why in `problem`.
  static std::unique_ptr<TerminalDisplay> open(std::string& problem);

  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;
  // Restores the terminal (endwin); the program's last screen goes with the
  // terminal's alternate screen.
  ~TerminalDisplay() override;

  void present(const Frame& frame) override;
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override;
  TimePoint now() override { return MonoClock::now(); }
  void bell() override;

 private:
  struct Snapshot {
    ScreenMode mode = ScreenMode::Text;
    int widthCols = 80;
    bool cursorVisible = false;
    int cursorRow = 1;
    int cursorCol = 1;
    const GraphicsScreen* graphics = nullptr;  // the console's, set in graphics mode
    std::uint64_t graphicsVersion = 0;
    TextCells cells{};
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };

  TerminalDisplay(::screen* screen, int signalFd, const sigset_t& oldMask, bool canSuspend);

  bool tooSmall() const;
  void draw();
  void drawNotice();
  void drawText();
  void drawGraphics();
  void putCell(int y, int x, const Cell& cell);
  void putCharacter(int y, int x, wchar_t ch, std::uint8_t fg, std::uint8_t bg);
  void placeCursor();

  // Sleeps until input, a signal or the timeout; handles signals. Returns an
  // end status when the program must end.
  std::optional<int> sleepOnInput(std::optional<TimePoint> deadline);
  std::optional<int> takeSignals();
  void resize();
  void redrawAll();
  void suspend();
  // Reads what standard input holds; false at its end (a hang-up).
  bool readKeys();
  void takeDecoded();

  ::screen* screen_;
  int signalFd_;
  sigset_t oldMask_;
  bool canSuspend_;
  std::chrono::milliseconds escapeDelay_;
  int colours_ = 0;
  KeyDecoder decoder_;
  std::vector<DecodedInput> decoded_;
  TimePoint escapeDeadline_{};
  GlyphTable glyphs_{};
  DotStyle dotStyle_ = DotStyle::Ascii;
  Snapshot shown_;
  bool haveFrame_ = false;
  // What the graphics screen last put on the terminal, so that a frame
  // redraws only the cells that changed; invalid once anything else was drawn.
  TerminalGrid graphicsShown_{};
  TerminalGrid graphicsNext_{};
  bool graphicsShownValid_ = false;
  std::vector<Key> pending_;
};

}  // namespace klovix
