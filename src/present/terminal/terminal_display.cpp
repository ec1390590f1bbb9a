#include "present/terminal/terminal_display.hpp"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "present/terminal/colour_map.hpp"
#include "present/terminal/terminal_type.hpp"
#include "present/terminal/terminfo_keys.hpp"

namespace klovix {
namespace {

constexpr int kNeededRows = TextScreen::kRows;
constexpr int kNeededCols = TextScreen::kMaxCols;
// Long enough for a sequence split by a multiplexer or a network to arrive
// whole, short enough that a lone Escape key feels immediate.
constexpr std::chrono::milliseconds kEscapeDelay{50};
// What a hang-up of standard input ends the program with, as SIGHUP would.
constexpr int kHangUpStatus = 128 + SIGHUP;

sigset_t handledSignals(bool suspend) {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT}) sigaddset(&set, signo);
  if (suspend) sigaddset(&set, SIGTSTP);
  return set;
}

// How long a lone Escape waits for the rest of a sequence: ESCDELAY in
// milliseconds, as curses programs take it, else kEscapeDelay.
std::chrono::milliseconds escapeDelay() {
  const char* setting = std::getenv("ESCDELAY");
  if (setting != nullptr) {
    const std::string_view text(setting);
    int ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error == std::errc{} && end == text.data() + text.size() && ms >= 0 && ms <= 10000) {
      return std::chrono::milliseconds(ms);
    }
  }
  return kEscapeDelay;
}

// Ctrl+Z stops the program only where a shell with job control can start it
// again; a parent that ignores SIGTSTP has none.
bool canSuspend() {
  struct sigaction current {};
  sigaction(SIGTSTP, nullptr, &current);
  return current.sa_handler != SIG_IGN;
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
  // The terminal's characters come in the locale's encoding, normally UTF-8.
  // Only the character type is taken from the locale: numbers are read and
  // written the same everywhere.
  std::setlocale(LC_CTYPE, "");

  const bool suspend = canSuspend();
  const sigset_t signals = handledSignals(suspend);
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
  SCREEN* screen = usableTerminalType(problem) ? newterm(nullptr, stdout, stdin) : nullptr;
  if (screen == nullptr) {
    close(signalFd);
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    if (problem.empty()) problem = "cannot set up the terminal";
    return nullptr;
  }
  return std::unique_ptr<TerminalDisplay>(new TerminalDisplay(screen, signalFd, oldMask, suspend));
}

TerminalDisplay::TerminalDisplay(::screen* screen, int signalFd, const sigset_t& oldMask,
                                 bool canSuspend)
    : screen_(screen),
      signalFd_(signalFd),
      oldMask_(oldMask),
      canSuspend_(canSuspend),
      escapeDelay_(escapeDelay()) {
  set_term(screen_);
  // Raw mode: Ctrl+C, Ctrl+S and the like arrive as characters, not signals.
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  // The keys are read from standard input and decoded here, not by curses,
  // which knows only the sequences of the terminfo entry. The keypad's
  // transmit mode is still asked for, since the entry's key strings are
  // those of that mode. Curses leaves it at endwin but enters it again only
  // in its own key reading, so it is asked for after every return (here,
  // after the first refresh below, and in redrawAll).
  // Curses must not look at the input between its writes, or a key typed
  // during a frame would cut the frame short.
  typeahead(-1);
  curs_set(0);
  if (has_colors()) {
    start_color();
    colours_ = COLORS;
  }
  decoder_ = KeyDecoder(terminfoKeySequences());
  glyphs_ = glyphTableForLocale();
  dotStyle_ = dotStyleForLocale();
  // Until the screen has once been left and entered again, curses cannot
  // tell its own cursor moves from a caller's and flushes after each of
  // them, so a frame of the announcement went out in some thirty writes.
  // Leaving and entering once, before anything is drawn, makes it one.
  endwin();
  refresh();
  keypad(stdscr, TRUE);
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
  std::optional<TimePoint> wake;
  // A held program waits for the window to grow, whatever its deadline.
  if (!tooSmall()) {
    if (!pending_.empty()) {
      wake = now();
    } else if (deadline) {
      wake = *deadline;
    }
  }
  if (decoder_.waiting() && (!wake || escapeDeadline_ < *wake)) wake = escapeDeadline_;
  timespec timeout{};
  if (wake) {
    const auto left = *wake - now();
    if (left > std::chrono::nanoseconds::zero()) timeout = toTimespec(left);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signalFd_, POLLIN, 0}};
  if (ppoll(fds, 2, wake ? &timeout : nullptr, nullptr) < 0) return std::nullopt;  // EINTR
  if (fds[1].revents & POLLIN) {
    if (const auto end = takeSignals()) return end;
  }
  if ((fds[0].revents & POLLIN) != 0) {
    if (!readKeys()) return kHangUpStatus;
  } else if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    return kHangUpStatus;
  }
  if (decoder_.waiting() && now() >= escapeDeadline_) {
    decoded_.clear();
    decoder_.timeOut(decoded_);
    takeDecoded();
  }
  return std::nullopt;
}

std::optional<int> TerminalDisplay::takeSignals() {
  signalfd_siginfo info;
  while (read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    switch (info.ssi_signo) {
      case SIGWINCH: resize(); break;
      case SIGTSTP: suspend(); break;
      // Stopped and started again from outside: the screen may hold anything.
      case SIGCONT: redrawAll(); break;
      default: return 128 + static_cast<int>(info.ssi_signo);
    }
  }
  return std::nullopt;
}

void TerminalDisplay::resize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) < 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);
  graphicsShownValid_ = false;
  draw();
}

void TerminalDisplay::redrawAll() {
  clearok(curscr, TRUE);
  resize();
  keypad(stdscr, TRUE);
}

// Gives the terminal back to the shell and stops the program's process
// group, as the terminal's suspend key does in cooked mode. The program goes
// on here once it is continued (fg), with its type-ahead kept.
void TerminalDisplay::suspend() {
  endwin();
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction saved {};
  sigaction(SIGTSTP, &standard, &saved);
  // Sent while blocked, the signal stops the program as soon as it is
  // unblocked; a process group that no shell watches does not stop at all.
  kill(0, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_UNBLOCK, &stop, &before);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  sigaction(SIGTSTP, &saved, nullptr);
  redrawAll();
}

bool TerminalDisplay::readKeys() {
  char bytes[256];
  const ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
  if (got == 0) return false;
  if (got < 0) return true;  // EINTR or EAGAIN: nothing this time
  decoded_.clear();
  decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(got)), decoded_);
  if (decoder_.waiting()) escapeDeadline_ = now() + escapeDelay_;
  takeDecoded();
  return true;
}

void TerminalDisplay::takeDecoded() {
  for (const DecodedInput& input : decoded_) {
    switch (input.kind) {
      case InputKind::Key: pending_.push_back(input.key); break;
      case InputKind::Refused: beep(); break;
      case InputKind::Suspend:
        if (canSuspend_) suspend();
        break;
      case InputKind::Ignored: break;
    }
  }
}

}  // namespace klovix
