#pragma once

#include <optional>
#include <string_view>

#include "console/keys.hpp"

namespace klovix {

// The modifier keys held with a browser key press.
struct WebModifiers {
  bool ctrl = false;
  bool alt = false;
};

// Translates a browser key press, named by its KeyboardEvent.key value, into
// the key the window gives for it: Enter, Escape, Backspace, Tab, Ctrl+letter
// but Ctrl+Z, and the keys without a character; Alt with any key gives
// nothing. The keys that type a character are left
// to the page's text input, which knows the keyboard layout, dead keys and
// on-screen keyboards; they and every other key give nothing here.
std::optional<Key> translateWebKey(std::string_view key, WebModifiers mods);

}  // namespace klovix
