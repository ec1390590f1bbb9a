#include "present/window/sdl_keys.hpp"

#include <optional>

namespace klovix {

namespace {

using Effect = KeyPress::Effect;

KeyPress deliver(Key key) { return {Effect::Deliver, key}; }

// The keypad's keys when Num Lock is off, as the keys they stand in for.
SDL_Keycode keypadNavigation(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_KP_8: return SDLK_UP;
    case SDLK_KP_2: return SDLK_DOWN;
    case SDLK_KP_4: return SDLK_LEFT;
    case SDLK_KP_6: return SDLK_RIGHT;
    case SDLK_KP_7: return SDLK_HOME;
    case SDLK_KP_1: return SDLK_END;
    case SDLK_KP_9: return SDLK_PAGEUP;
    case SDLK_KP_3: return SDLK_PAGEDOWN;
    case SDLK_KP_0: return SDLK_INSERT;
    case SDLK_KP_PERIOD: return SDLK_DELETE;
    default: return sym;
  }
}

std::optional<std::uint8_t> scanCodeOf(SDL_Keycode sym, bool ctrl) {
  switch (sym) {
    case SDLK_UP: return scan::kUp;
    case SDLK_DOWN: return scan::kDown;
    case SDLK_LEFT: return ctrl ? scan::kCtrlLeft : scan::kLeft;
    case SDLK_RIGHT: return ctrl ? scan::kCtrlRight : scan::kRight;
    case SDLK_HOME: return ctrl ? scan::kCtrlHome : scan::kHome;
    case SDLK_END: return ctrl ? scan::kCtrlEnd : scan::kEnd;
    case SDLK_PAGEUP: return scan::kPageUp;
    case SDLK_PAGEDOWN: return scan::kPageDown;
    case SDLK_INSERT: return scan::kInsert;
    case SDLK_DELETE: return scan::kDelete;
    case SDLK_F12: return scan::kF12;
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10)
    return static_cast<std::uint8_t>(scan::kF1 + (sym - SDLK_F1));
  return std::nullopt;
}

}  // namespace

bool altWithoutCtrl(Uint16 mod) { return (mod & KMOD_ALT) != 0 && (mod & KMOD_CTRL) == 0; }

KeyPress translateKeyPress(SDL_Keycode sym, Uint16 mod) {
  const bool ctrl = (mod & KMOD_CTRL) != 0;
  const bool alt = (mod & KMOD_ALT) != 0;
  const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
  if (sym == SDLK_F11 || (enter && alt)) return {Effect::ToggleFullScreen, {}};
  // Alt+key is a key of no use, as on the keyboard the program knows; so is
  // Ctrl+Z, the terminal's suspend key, which a window has no use for.
  if (altWithoutCtrl(mod)) return {};
  if (ctrl && sym == SDLK_z) return {};
  if (enter) return deliver(Key::character(keych::kEnter));
  if (sym == SDLK_ESCAPE) return deliver(Key::character(keych::kEscape));
  if (sym == SDLK_BACKSPACE) return deliver(Key::character(keych::kBackspace));
  if (sym == SDLK_TAB) return deliver(Key::character(keych::kTab));
  // Ctrl with Alt is how some layouts type their third-level characters,
  // which arrive as text instead.
  if (ctrl && !alt && sym >= SDLK_a && sym <= SDLK_z) {
    return deliver(Key::character(static_cast<std::uint8_t>(sym - SDLK_a + 1)));
  }
  const bool numLock = (mod & KMOD_NUM) != 0;
  const SDL_Keycode key = numLock ? sym : keypadNavigation(sym);
  if (const std::optional<std::uint8_t> code = scanCodeOf(key, ctrl)) {
    return deliver(Key::extended(*code));
  }
  return {};
}

bool keyPressTypesText(Uint16 mod) { return !altWithoutCtrl(mod); }

}  // namespace klovix
