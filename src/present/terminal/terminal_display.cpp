#include "present/terminal/terminal_display.hpp"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "present/terminal/colour_map.hpp"
#include "present/terminal/terminal_type.hpp"

namespace klovix {
namespace {

constexpr int kNeededRows = TextScreen::kRows;
constexpr int kNeededCols = TextScreen::kMaxCols;
// Long enough for a terminal's escape sequence to arrive whole, short enough
// that a lone Escape key feels immediate.
constexpr int kEscapeDelayMs = 25;
// What a hang-up of standard input ends the program with, as SIGHUP would.
constexpr int kHangUpStatus = 128 + SIGHUP;

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&set, signo);
  return set;
}

bool keyCodeInUse(int code) {
  char* bound = keybound(code, 0);
  std::free(bound);
  return bound != nullptr;
}

// The curses code of the key that terminfo names `capName`. Terminals that
// lack the capability often send the xterm sequence anyway, so that is bound
// to a free code when nothing else claims it.
int extendedKeyCode(const char* capName, const char* xtermSequence) {
  const char* sequence = tigetstr(capName);
  // (char*)-1 would mean that the name is no string capability.
  if (sequence == nullptr || reinterpret_cast<std::intptr_t>(sequence) == -1) {
    sequence = xtermSequence;
  }
  const int code = key_defined(sequence);
  if (code > 0) return code;
  if (code < 0) return -1;  // a prefix of another key: cannot be bound
  for (int free = KEY_MAX + 1; free < KEY_MAX + 1000; ++free) {
    if (!keyCodeInUse(free) && define_key(sequence, free) == OK) return free;
  }
  return -1;
}

ExtendedKeyCodes findExtendedKeys() {
  ExtendedKeyCodes codes;
  codes.ctrlLeft = extendedKeyCode("kLFT5", "\033[1;5D");
  codes.ctrlRight = extendedKeyCode("kRIT5", "\033[1;5C");
  codes.ctrlHome = extendedKeyCode("kHOM5", "\033[1;5H");
  codes.ctrlEnd = extendedKeyCode("kEND5", "\033[1;5F");
  return codes;
}

timespec toTimespec(std::chrono::nanoseconds ns) {
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(ns);
  return timespec{static_cast<time_t>(secs.count()), static_cast<long>((ns - secs).count())};
}

}  // namespace

std::unique_ptr<TerminalDisplay> TerminalDisplay::open(std::string& problem) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    problem = "standard input and output must be a terminal";
    return nullptr;
  }
  // The wide-character calls need the locale's encoding, normally UTF-8.
  std::setlocale(LC_ALL, "");

  const sigset_t signals = handledSignals();
  sigset_t oldMask;
  sigprocmask(SIG_BLOCK, &signals, &oldMask);
  const int signalFd = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signalFd < 0) {
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    problem = "cannot watch for signals";
    return nullptr;
  }

  // The size comes from the terminal, never from LINES and COLUMNS, so that
  // SIGWINCH can follow it.
  use_tioctl(TRUE);
  SCREEN* screen = knownTerminalType(problem) ? newterm(nullptr, stdout, stdin) : nullptr;
  if (screen == nullptr) {
    close(signalFd);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    if (problem.empty()) problem = "cannot set up the terminal";
    return nullptr;
  }
  return std::unique_ptr<TerminalDisplay>(new TerminalDisplay(screen, signalFd, oldMask));
}

TerminalDisplay::TerminalDisplay(::screen* screen, int signalFd, const sigset_t& oldMask)
    : screen_(screen), signalFd_(signalFd), oldMask_(oldMask) {
  set_term(screen_);
  // Raw mode: Ctrl+C, Ctrl+S and the like arrive as characters, not signals.
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  curs_set(0);
  if (has_colors()) {
    start_color();
    colours_ = COLORS;
  }
  extendedKeys_ = findExtendedKeys();
  glyphs_ = glyphTableForLocale();
  dotStyle_ = dotStyleForLocale();
  // Until the screen has once been left and entered again, curses cannot
  // tell its own cursor moves from a caller's and flushes after each of
  // them, so a frame of the announcement went out in some thirty writes.
  // Leaving and entering once, before anything is drawn, makes it one.
  endwin();
  refresh();
  // Keys typed before the program took the terminal, while it was being
  // built for instance, were not meant for its first screens.
  flushinp();
}

TerminalDisplay::~TerminalDisplay() {
  endwin();
  delscreen(screen_);
  // Signals that came after the last wait are dropped rather than delivered
  // when the mask is restored: the program is ending anyway.
  signalfd_siginfo info;
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
  close(signalFd_);
  sigprocmask(SIG_SETMASK, &oldMask_, nullptr);
}

void TerminalDisplay::present(const Frame& frame) {
  Snapshot next;
  next.mode = frame.mode;
  next.widthCols = frame.widthCols;
  next.cursorVisible = frame.cursorVisible;
  next.cursorRow = frame.cursorRow;
  next.cursorCol = frame.cursorCol;
  next.graphics = frame.graphics;
  if (frame.graphics != nullptr) next.graphicsVersion = frame.graphics->version();
  if (frame.text != nullptr) {
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      for (int c = 1; c <= frame.widthCols; ++c) next.cells[r - 1][c - 1] = frame.text->cell(r, c);
    }
  }
  // A program that polls the keyboard in a loop presents the same screen
  // again and again; the graphics screen's version tells its pixels apart.
  if (haveFrame_ && next == shown_) return;
  shown_ = next;
  haveFrame_ = true;
  draw();
}

void TerminalDisplay::bell() { beep(); }

bool TerminalDisplay::tooSmall() const { return LINES < kNeededRows || COLS < kNeededCols; }

void TerminalDisplay::draw() {
  if (!tooSmall() && haveFrame_ && shown_.mode == ScreenMode::Graphics) {
    drawGraphics();
    placeCursor();
    refresh();
    return;
  }
  // Erasing first costs nothing on the terminal (curses sends only the
  // difference) and wipes whatever a notice or a larger window left.
  erase();
  graphicsShownValid_ = false;
  if (tooSmall()) {
    drawNotice();
  } else if (haveFrame_) {
    drawText();
    placeCursor();
  }
  refresh();
}

void TerminalDisplay::drawNotice() {
  curs_set(0);
  const std::string notice = "Please make the window at least " + std::to_string(kNeededCols) +
                             " x " + std::to_string(kNeededRows) + " (now " + std::to_string(COLS) +
                             " x " + std::to_string(LINES) + ").";
  mvaddnstr(0, 0, notice.c_str(), COLS);
}

void TerminalDisplay::drawText() {
  const bool doubleWidth = shown_.widthCols == 40;
  for (int r = 0; r < TextScreen::kRows; ++r) {
    for (int c = 0; c < shown_.widthCols; ++c) {
      const Cell& cell = shown_.cells[r][c];
      if (doubleWidth) {
        putCell(r, 2 * c, cell);
        putCell(r, 2 * c + 1, Cell{' ', cell.fg, cell.bg});
      } else {
        putCell(r, c, cell);
      }
    }
  }
}

// The announcement presents a frame after every circle, so only the cells
// that differ from the last frame go through curses.
void TerminalDisplay::drawGraphics() {
  renderGraphics(*shown_.graphics, shown_.cells, glyphs_, dotStyle_, graphicsNext_);
  if (!graphicsShownValid_) erase();
  for (int r = 0; r < TextScreen::kRows; ++r) {
    for (int c = 0; c < TextScreen::kMaxCols; ++c) {
      const TerminalCell& cell = graphicsNext_[r][c];
      if (graphicsShownValid_ && cell == graphicsShown_[r][c]) continue;
      putCharacter(r, c, cell.ch, cell.fg, cell.bg);
    }
  }
  graphicsShown_ = graphicsNext_;
  graphicsShownValid_ = true;
}

void TerminalDisplay::putCell(int y, int x, const Cell& cell) {
  putCharacter(y, x, glyphs_[cell.ch], cell.fg, cell.bg);
}

void TerminalDisplay::putCharacter(int y, int x, wchar_t ch, std::uint8_t fg, std::uint8_t bg) {
  const TerminalColour colour = terminalColour(fg, bg, colours_);
  attr_t attrs = A_NORMAL;
  if (colour.bold) attrs |= A_BOLD;
  if (colour.blink) attrs |= A_BLINK;
  if (colour.reverse) attrs |= A_REVERSE;
  int pair = 0;
  if (colours_ >= 8) {
    pair = alloc_pair(colour.fg, colour.bg);
    if (pair < 0) pair = 0;
  }
  const wchar_t text[2] = {ch, L'\0'};
  cchar_t cc;
  setcchar(&cc, text, attrs, static_cast<short>(pair), &pair);
  mvadd_wch(y, x, &cc);
}

void TerminalDisplay::placeCursor() {
  if (!shown_.cursorVisible) {
    curs_set(0);
    return;
  }
  const int x = shown_.widthCols == 40 ? 2 * (shown_.cursorCol - 1) : shown_.cursorCol - 1;
  move(shown_.cursorRow - 1, x);
  curs_set(1);
}

WaitResult TerminalDisplay::waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) {
  for (;;) {
    if (const auto end = sleepOnInput(deadline)) return {end};
    readKeys();
    if (tooSmall()) continue;
    if (!pending_.empty()) {
      keys.insert(keys.end(), pending_.begin(), pending_.end());
      pending_.clear();
      return {};
    }
    if (deadline && now() >= *deadline) return {};
  }
}

std::optional<int> TerminalDisplay::sleepOnInput(std::optional<TimePoint> deadline) {
  timespec timeout{};
  const timespec* timeoutArg = &timeout;
  // A held program waits for the window to grow, whatever its deadline.
  if (tooSmall() || (!deadline && pending_.empty())) {
    timeoutArg = nullptr;
  } else if (deadline && pending_.empty()) {
    const auto left = *deadline - now();
    if (left > std::chrono::nanoseconds::zero()) timeout = toTimespec(left);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd_, POLLIN, 0}};
  if (ppoll(fds, 2, timeoutArg, nullptr) < 0) return std::nullopt;  // EINTR: look again
  if (fds[1].revents & POLLIN) {
    if (const auto end = takeSignals()) return end;
  }
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return kHangUpStatus;
  return std::nullopt;
}

std::optional<int> TerminalDisplay::takeSignals() {
  signalfd_siginfo info;
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGWINCH) {
      resize();
    } else {
      return 128 + static_cast<int>(info.ssi_signo);
    }
  }
  return std::nullopt;
}

void TerminalDisplay::resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) < 0 || size.ws_row == 0 || size.ws_col == 0) return;
  resizeterm(size.ws_row, size.ws_col);
  graphicsShownValid_ = false;
  draw();
}

void TerminalDisplay::readKeys() {
  wint_t value = 0;
  for (int got = wget_wch(stdscr, &value); got != ERR; got = wget_wch(stdscr, &value)) {
    const DecodedInput input = got == KEY_CODE_YES
                                   ? decodeKeyCode(static_cast<int>(value), extendedKeys_)
                                   : decodeCharacter(static_cast<char32_t>(value));
    if (input.kind == InputKind::Key) {
      pending_.push_back(input.key);
    } else if (input.kind == InputKind::Refused) {
      beep();
    }
  }
}

}  // namespace klovix
