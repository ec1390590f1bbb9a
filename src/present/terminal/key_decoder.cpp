#include "present/terminal/key_decoder.hpp"

#include <curses.h>

#include <optional>

#include "console/cp437.hpp"

namespace klovix {
namespace {

constexpr DecodedInput character(std::uint8_t ch) { return {InputKind::Key, Key::character(ch)}; }
constexpr DecodedInput extended(std::uint8_t scanCode) {
  return {InputKind::Key, Key::extended(scanCode)};
}

std::optional<std::uint8_t> scanOfFunctionKey(int code) {
  if (code < KEY_F0 || code > KEY_F(12)) return std::nullopt;
  const int n = code - KEY_F0;
  if (n >= 1 && n <= 10) return static_cast<std::uint8_t>(scan::kF1 + n - 1);
  if (n == 11) return scan::kF11;
  if (n == 12) return scan::kF12;
  return std::nullopt;
}

}  // namespace

DecodedInput decodeCharacter(char32_t ch) {
  switch (ch) {
    case U'\r':
    case U'\n': return character(keych::kEnter);
    case 8:
    case 127: return character(keych::kBackspace);
    case 0:
      // A zero character would read as an extended key without a scan code.
      return {};
    default: break;
  }
  if (ch < 127) return character(static_cast<std::uint8_t>(ch));
  if (const auto byte = unicodeToCp437(ch)) return character(*byte);
  return {InputKind::Refused, {}};
}

DecodedInput decodeKeyCode(int code, const ExtendedKeyCodes& extendedCodes) {
  switch (code) {
    case KEY_ENTER: return character(keych::kEnter);
    case KEY_BACKSPACE: return character(keych::kBackspace);
    case KEY_UP: return extended(scan::kUp);
    case KEY_DOWN: return extended(scan::kDown);
    case KEY_LEFT: return extended(scan::kLeft);
    case KEY_RIGHT: return extended(scan::kRight);
    // Keypad keys and the names some terminals give Home and End.
    case KEY_HOME:
    case KEY_A1:
    case KEY_FIND: return extended(scan::kHome);
    case KEY_END:
    case KEY_C1:
    case KEY_SELECT: return extended(scan::kEnd);
    case KEY_PPAGE:
    case KEY_A3: return extended(scan::kPageUp);
    case KEY_NPAGE:
    case KEY_C3: return extended(scan::kPageDown);
    case KEY_IC: return extended(scan::kInsert);
    case KEY_DC: return extended(scan::kDelete);
    default: break;
  }
  if (const auto f = scanOfFunctionKey(code)) return extended(*f);
  if (code == extendedCodes.ctrlLeft) return extended(scan::kCtrlLeft);
  if (code == extendedCodes.ctrlRight) return extended(scan::kCtrlRight);
  if (code == extendedCodes.ctrlHome) return extended(scan::kCtrlHome);
  if (code == extendedCodes.ctrlEnd) return extended(scan::kCtrlEnd);
  return {};
}

}  // namespace klovix
