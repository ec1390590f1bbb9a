#pragma once

#include <SDL.h>

#include <vector>

#include "console/keys.hpp"
#include "present/picture/typed_text.hpp"

namespace klovix {

// What a key press in the window means to the program.
struct KeyPress {
  enum class Effect { Deliver, ToggleFullScreen, Ignore };
  Effect effect = Effect::Ignore;
  Key key;
};

// Translates a key press. The keys that type a character are left to the
// text input, which knows the keyboard layout and compose sequences; this
// gives the keys with a control code (Enter, Escape, Backspace, Tab,
// Ctrl+letter), the keys without a character, and the window's own keys
// (F11, Alt+Enter).
KeyPress translateKeyPress(SDL_Keycode sym, Uint16 mod);

// Whether the text input that a key press with modifiers `mod` brings is
// typed: not with Alt (Alt+letter is no key), but with Ctrl and Alt together,
// which some layouts type their third-level characters with.
bool keyPressTypesText(Uint16 mod);

}  // namespace klovix
