#include "present/web/web_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace klovix {
namespace {

struct KeyCase {
  std::string_view key;
  WebModifiers mods;
  std::optional<Key> expected;
};

constexpr WebModifiers kNone{};
constexpr WebModifiers kCtrl{true, false};
constexpr WebModifiers kAlt{false, true};
constexpr WebModifiers kCtrlAlt{true, true};

TEST(TranslateWebKey, GivesTheWindowsKeysForTheBrowsersNames) {
  const KeyCase cases[] = {
      {"Enter", kNone, Key::character(keych::kEnter)},
      {"Escape", kNone, Key::character(keych::kEscape)},
      {"Backspace", kCtrl, Key::character(keych::kBackspace)},
      {"Tab", kNone, Key::character(keych::kTab)},
      // Ctrl with a letter is the browser's, Ctrl+C (copy) included; Alt
      // with a key is of no use, as in the window.
      {"c", kCtrl, std::nullopt},
      {"Y", kCtrl, std::nullopt},
      {"z", kCtrl, std::nullopt},
      {"ArrowUp", kAlt, std::nullopt},
      {"Escape", kAlt, std::nullopt},
      {"ArrowUp", kNone, Key::extended(scan::kUp)},
      {"ArrowLeft", kCtrl, Key::extended(scan::kCtrlLeft)},
      {"Home", kCtrl, Key::extended(scan::kCtrlHome)},
      {"End", kNone, Key::extended(scan::kEnd)},
      {"PageDown", kNone, Key::extended(scan::kPageDown)},
      {"Delete", kNone, Key::extended(scan::kDelete)},
      {"F1", kNone, Key::extended(scan::kF1)},
      {"F10", kNone, Key::extended(scan::kF10)},
      {"F12", kNone, Key::extended(scan::kF12)},
      // F11 switches the page's full screen and never reaches the program.
      {"F11", kNone, std::nullopt},
      // Characters come as text input, where the layout has made them.
      {"a", kNone, std::nullopt},
      {"@", kCtrlAlt, std::nullopt},
      {"é", kNone, std::nullopt},
      {"F13", kNone, std::nullopt},
      {"F", kNone, std::nullopt},
      {"Fx", kNone, std::nullopt},
      {"Shift", kNone, std::nullopt},
      {"", kNone, std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(translateWebKey(c.key, c.mods), c.expected) << '"' << c.key << '"';
  }
}

}  // namespace
}  // namespace klovix
