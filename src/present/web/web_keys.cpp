#include "present/web/web_keys.hpp"

#include <array>
#include <utility>

namespace klovix {

namespace {

struct NamedScan {
  std::string_view name;
  std::uint8_t scan;
  std::uint8_t withCtrl;  // the scan code with Ctrl held
};

constexpr std::array<NamedScan, 10> kNavigation = {{
    {"ArrowUp", scan::kUp, scan::kUp},
    {"ArrowDown", scan::kDown, scan::kDown},
    {"ArrowLeft", scan::kLeft, scan::kCtrlLeft},
    {"ArrowRight", scan::kRight, scan::kCtrlRight},
    {"Home", scan::kHome, scan::kCtrlHome},
    {"End", scan::kEnd, scan::kCtrlEnd},
    {"PageUp", scan::kPageUp, scan::kPageUp},
    {"PageDown", scan::kPageDown, scan::kPageDown},
    {"Insert", scan::kInsert, scan::kInsert},
    {"Delete", scan::kDelete, scan::kDelete},
}};

std::optional<std::uint8_t> functionKeyScan(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  int n = 0;
  for (const char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n >= 1 && n <= 10) return static_cast<std::uint8_t>(scan::kF1 + n - 1);
  // F11 belongs to the page: it switches the full screen.
  if (n == 12) return scan::kF12;
  return std::nullopt;
}

}  // namespace

std::optional<Key> translateWebKey(std::string_view key, WebModifiers mods) {
  // As in the window: Alt with a key is a key of no use. Ctrl with a letter
  // is the browser's (Ctrl+C copies, Ctrl+R reloads), so in the web edition
  // no control character comes from the keyboard, the break key included.
  if (mods.alt && !mods.ctrl) return std::nullopt;
  if (key == "Enter") return Key::character(keych::kEnter);
  if (key == "Escape") return Key::character(keych::kEscape);
  if (key == "Backspace") return Key::character(keych::kBackspace);
  if (key == "Tab") return Key::character(keych::kTab);
  for (const NamedScan& named : kNavigation) {
    if (key == named.name) return Key::extended(mods.ctrl ? named.withCtrl : named.scan);
  }
  if (const std::optional<std::uint8_t> code = functionKeyScan(key)) return Key::extended(*code);
  return std::nullopt;
}

}  // namespace klovix
