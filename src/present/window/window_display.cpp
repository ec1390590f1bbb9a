#include "present/window/window_display.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "console/graphics_screen.hpp"
#include "console/text_screen.hpp"
#include "present/window/sdl_keys.hpp"
#include "present/window/signal_watch.hpp"
#include "present/window/window_layout.hpp"

namespace klovix {

namespace {

// Closing the window is the user's way out, like Quit.
constexpr int kClosedStatus = 0;

// Milliseconds for SDL's event wait, rounded up so that it never wakes
// before `wake` and turns into a polling loop.
int timeoutMs(TimePoint t, TimePoint wake) {
  if (wake <= t) return 0;
  const long long ms = std::chrono::ceil<std::chrono::milliseconds>(wake - t).count();
  return static_cast<int>(std::min<long long>(ms, INT_MAX));
}

void fail(std::string* failure) {
  if (failure != nullptr) *failure = SDL_GetError();
}

// SDL falls back to a driver that draws into memory when no display
// answers, and a window nobody sees would wait for keys that cannot come.
// Such a driver is used only when SDL_VIDEODRIVER names it, as tests do.
bool unaskedHeadlessDriver() {
  const char* current = SDL_GetCurrentVideoDriver();
  if (current == nullptr) return false;
  const std::string_view name = current;
  if (name != "offscreen" && name != "dummy") return false;
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  return asked == nullptr || std::string_view(asked).find(name) == std::string_view::npos;
}

}  // namespace

std::unique_ptr<WindowDisplay> WindowDisplay::open(std::string* failure) {
  std::unique_ptr<WindowDisplay> display(new WindowDisplay());
  if (!display->create(failure)) return nullptr;
  return display;
}

bool WindowDisplay::create(std::string* failure) {
  // A drill left waiting at a menu should not keep the screen awake, which
  // SDL would otherwise see to.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The signals end the program as in the terminal, not as a closed window
  // (SDL's own handlers would turn SIGINT and SIGTERM into a quit event).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  signals_ = SignalWatch::block();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    fail(failure);
    return false;
  }
  videoStarted_ = true;
  if (unaskedHeadlessDriver()) {
    if (failure != nullptr) *failure = "no graphical display answers";
    return false;
  }
  signalEvent_ = SDL_RegisterEvents(1);
  if (signals_ != nullptr && signalEvent_ != static_cast<Uint32>(-1)) signals_->post(signalEvent_);
  SDL_Rect usable{0, 0, kAreaWidthPx, kAreaHeightPx};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = initialWindowScale(usable.w, usable.h);
  window_ =
      SDL_CreateWindow("KLOVIX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       kAreaWidthPx * scale, kAreaHeightPx * scale,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | output_.choosePath());
  if (window_ == nullptr) {
    fail(failure);
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kAreaWidthPx / 2, kAreaHeightPx / 2);
  if (!output_.attach(window_, failure)) return false;
  SDL_StartTextInput();
  show();
  return true;
}

WindowDisplay::~WindowDisplay() {
  signals_.reset();
  output_.detach();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void WindowDisplay::present(const Frame& frame) {
  presenter_.keep(frame);
  redrawAt(now());
}

void WindowDisplay::redrawAt(TimePoint t) {
  if (presenter_.redrawAt(t).any() || exposed_) show();
}

void WindowDisplay::show() {
  exposed_ = false;
  output_.show(presenter_.picture(), presenter_.flashShown());
}

WaitResult WindowDisplay::waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) {
  const std::size_t before = keys.size();
  for (;;) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event, keys);
    if (endStatus_) return {endStatus_};
    const TimePoint t = now();
    redrawAt(t);
    if (keys.size() > before) return {};
    if (deadline && t >= *deadline) return {};
    const std::optional<TimePoint> wake = presenter_.nextWake(deadline, t);
    if (SDL_WaitEventTimeout(&event, wake ? timeoutMs(t, *wake) : -1) != 0) handle(event, keys);
  }
}

void WindowDisplay::handle(const SDL_Event& event, std::vector<Key>& keys) {
  switch (event.type) {
    case SDL_QUIT: endStatus_ = kClosedStatus; break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) endStatus_ = kClosedStatus;
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) output_.invalidate();
      exposed_ = true;
      break;
    case SDL_RENDER_TARGETS_RESET:
      output_.invalidate();
      exposed_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      output_.deviceReset();
      exposed_ = true;
      break;
    case SDL_KEYDOWN: {
      typesText_ = keyPressTypesText(event.key.keysym.mod);
      const KeyPress press = translateKeyPress(event.key.keysym.sym, event.key.keysym.mod);
      if (press.effect == KeyPress::Effect::Deliver) {
        keys.push_back(press.key);
      } else if (press.effect == KeyPress::Effect::ToggleFullScreen && event.key.repeat == 0) {
        toggleFullScreen();
      }
      break;
    }
    case SDL_KEYUP: typesText_ = true; break;
    case SDL_TEXTINPUT:
      if (typesText_ && appendTypedText(event.text.text, keys) > 0) bell();
      break;
    default:
      if (event.type == signalEvent_) endStatus_ = 128 + event.user.code;
      break;
  }
}

bool WindowDisplay::fullScreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

// On an X server without a window manager (a kiosk) nobody acts on the
// full-screen request, yet SDL takes the window to be as large as the
// screen from then on, and the picture would be placed for a size the
// window does not have. So the window itself is first moved and sized over
// the whole display, which a bare server does at once and a window manager
// then turns into its full screen; and on the way back it gets its own size
// and place again, which a bare server would not restore either.
void WindowDisplay::toggleFullScreen() {
  const bool full = !fullScreen();
  if (full) {
    SDL_GetWindowPosition(window_, &windowedX_, &windowedY_);
    SDL_GetWindowSize(window_, &windowedW_, &windowedH_);
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0) {
      SDL_SetWindowPosition(window_, bounds.x, bounds.y);
      SDL_SetWindowSize(window_, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    if (windowedW_ > 0 && windowedH_ > 0) {
      SDL_SetWindowSize(window_, windowedW_, windowedH_);
      SDL_SetWindowPosition(window_, windowedX_, windowedY_);
    }
  }
  // The program is worked from the keyboard alone; on the full screen the
  // mouse pointer would only sit in the picture.
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  exposed_ = true;
}

void WindowDisplay::bell() {
  const TimePoint t = now();
  presenter_.flashFrom(t);
  redrawAt(t);
}

}  // namespace klovix
