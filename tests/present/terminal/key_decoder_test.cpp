#include "present/terminal/key_decoder.hpp"

#include <curses.h>
#include <gtest/gtest.h>

#include <climits>

namespace klovix {
namespace {

constexpr DecodedInput kIgnored{};
constexpr DecodedInput kRefused{InputKind::Refused, {}};
constexpr DecodedInput key(std::uint8_t ch) { return {InputKind::Key, Key::character(ch)}; }
constexpr DecodedInput extended(std::uint8_t s) { return {InputKind::Key, Key::extended(s)}; }

struct CharacterCase {
  char32_t typed;
  DecodedInput expected;
};

TEST(KeyDecoderTest, CharactersBecomeTheirKeys) {
  const CharacterCase cases[] = {
      {U'a', key('a')},
      {U'~', key('~')},
      {U' ', key(' ')},
      {U'\r', key(keych::kEnter)},
      {U'\n', key(keych::kEnter)},
      {8, key(keych::kBackspace)},
      {127, key(keych::kBackspace)},
      {U'\t', key(keych::kTab)},
      {27, key(keych::kEscape)},
      {3, key(keych::kCtrlC)},
      {1, key(1)},            // other control keys reach the line editor, which beeps
      {U'\u00e9', key(130)},  // e acute has a code-page byte
      {U'\u2591', key(176)},  // so does a shade block
      {U'\u20ac', kRefused},  // the euro sign has none
      {U'\u4e2d', kRefused},
      {0, kIgnored},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeCharacter(c.typed), c.expected)
        << "U+" << std::hex << static_cast<unsigned>(c.typed);
  }
}

struct KeyCodeCase {
  int code;
  DecodedInput expected;
};

TEST(KeyDecoderTest, FunctionKeysBecomeScanCodes) {
  const ExtendedKeyCodes ctrl{600, 601, 602, 603};
  const KeyCodeCase cases[] = {
      {KEY_ENTER, key(keych::kEnter)},
      {KEY_BACKSPACE, key(keych::kBackspace)},
      {KEY_UP, extended(scan::kUp)},
      {KEY_DOWN, extended(scan::kDown)},
      {KEY_LEFT, extended(scan::kLeft)},
      {KEY_RIGHT, extended(scan::kRight)},
      {KEY_HOME, extended(scan::kHome)},
      {KEY_END, extended(scan::kEnd)},
      {KEY_A1, extended(scan::kHome)},
      {KEY_C3, extended(scan::kPageDown)},
      {KEY_PPAGE, extended(scan::kPageUp)},
      {KEY_NPAGE, extended(scan::kPageDown)},
      {KEY_IC, extended(scan::kInsert)},
      {KEY_DC, extended(scan::kDelete)},
      {KEY_F(1), extended(scan::kF1)},
      {KEY_F(10), extended(scan::kF10)},
      {KEY_F(11), extended(scan::kF11)},
      {KEY_F(12), extended(scan::kF12)},
      {KEY_F(13), kIgnored},
      {600, extended(scan::kCtrlLeft)},
      {601, extended(scan::kCtrlRight)},
      {602, extended(scan::kCtrlHome)},
      {603, extended(scan::kCtrlEnd)},
      {KEY_RESIZE, kIgnored},
      {KEY_MOUSE, kIgnored},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeKeyCode(c.code, ctrl), c.expected) << keyname(c.code);
}

TEST(KeyDecoderTest, MissingExtendedKeysMatchNothing) {
  EXPECT_EQ(decodeKeyCode(600, ExtendedKeyCodes{}), kIgnored);
  // Found by fuzzing: the far ends of the code range are no function keys.
  EXPECT_EQ(decodeKeyCode(INT_MIN, ExtendedKeyCodes{}), kIgnored);
  EXPECT_EQ(decodeKeyCode(INT_MAX, ExtendedKeyCodes{}), kIgnored);
}

}  // namespace
}  // namespace klovix
