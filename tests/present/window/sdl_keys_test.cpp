/*
 * Checks how SDL's key presses and typed text become the program's keys. The two come by separate
 * routes: translateKeyPress handles control, navigation and function keys and ignores printable
 * ones, which appendTypedText turns into code page characters. A key must come by just one of
 * them, or it would be typed twice or not at all. Each table row runs as a test of its own.
 */
#include "present/window/sdl_keys.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

using Effect = KeyPress::Effect;

struct KeyCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  SDL_Keycode sym;
  // A mask of SDL's modifier bits, Num Lock among them, which decides whether a keypad key is text
  // or navigation.
  Uint16 mod;
  Effect effect;
  // Left empty and not compared unless the effect is Deliver.
  Key key;
};

// Ctrl with a letter gives the letter's place in the alphabet: A is 1, C is 3, Y is 25, with or
// without Shift. Either Ctrl or Alt key, left or right, counts. Alt makes a key useless except
// with Enter, where it switches the full screen as F11 does. Keypad 4 is Left while Num Lock is
// off and is left to the text input while it is on, but keypad Enter is delivered even with Num
// Lock.
const KeyCase kKeyCases[] = {
    {"Enter", SDLK_RETURN, KMOD_NONE, Effect::Deliver, Key::character(13)},
    {"KeypadEnter", SDLK_KP_ENTER, KMOD_NUM, Effect::Deliver, Key::character(13)},
    {"Escape", SDLK_ESCAPE, KMOD_NONE, Effect::Deliver, Key::character(27)},
    {"Backspace", SDLK_BACKSPACE, KMOD_NONE, Effect::Deliver, Key::character(8)},
    {"Tab", SDLK_TAB, KMOD_NONE, Effect::Deliver, Key::character(9)},
    {"CtrlA", SDLK_a, KMOD_LCTRL, Effect::Deliver, Key::character(1)},
    {"CtrlC", SDLK_c, KMOD_RCTRL, Effect::Deliver, Key::character(3)},
    {"CtrlY", SDLK_y, KMOD_LCTRL | KMOD_LSHIFT, Effect::Deliver, Key::character(25)},
    // Ctrl+Z would suspend a terminal program; a window has no use for it.
    {"CtrlZ", SDLK_z, KMOD_LCTRL, Effect::Ignore, {}},
    // Alt with any key is a key of no use.
    {"AltLeft", SDLK_LEFT, KMOD_LALT, Effect::Ignore, {}},
    {"AltF1", SDLK_F1, KMOD_RALT, Effect::Ignore, {}},
    {"AltEscape", SDLK_ESCAPE, KMOD_LALT, Effect::Ignore, {}},
    {"AltBackspace", SDLK_BACKSPACE, KMOD_LALT, Effect::Ignore, {}},
    // Printable keys come through the text input instead.
    {"PlainLetter", SDLK_a, KMOD_NONE, Effect::Ignore, {}},
    {"ShiftedDigit", SDLK_1, KMOD_LSHIFT, Effect::Ignore, {}},
    {"CtrlAltLetterIsText", SDLK_q, KMOD_LCTRL | KMOD_LALT, Effect::Ignore, {}},
    {"Up", SDLK_UP, KMOD_NONE, Effect::Deliver, Key::extended(scan::kUp)},
    {"Down", SDLK_DOWN, KMOD_NONE, Effect::Deliver, Key::extended(scan::kDown)},
    {"Left", SDLK_LEFT, KMOD_NONE, Effect::Deliver, Key::extended(scan::kLeft)},
    {"CtrlLeft", SDLK_LEFT, KMOD_LCTRL, Effect::Deliver, Key::extended(scan::kCtrlLeft)},
    {"CtrlRight", SDLK_RIGHT, KMOD_RCTRL, Effect::Deliver, Key::extended(scan::kCtrlRight)},
    {"Home", SDLK_HOME, KMOD_NONE, Effect::Deliver, Key::extended(scan::kHome)},
    {"CtrlEnd", SDLK_END, KMOD_LCTRL, Effect::Deliver, Key::extended(scan::kCtrlEnd)},
    {"Insert", SDLK_INSERT, KMOD_NONE, Effect::Deliver, Key::extended(scan::kInsert)},
    {"Delete", SDLK_DELETE, KMOD_NONE, Effect::Deliver, Key::extended(scan::kDelete)},
    {"PageUp", SDLK_PAGEUP, KMOD_NONE, Effect::Deliver, Key::extended(scan::kPageUp)},
    {"PageDown", SDLK_PAGEDOWN, KMOD_NONE, Effect::Deliver, Key::extended(scan::kPageDown)},
    {"F1", SDLK_F1, KMOD_NONE, Effect::Deliver, Key::extended(scan::kF1)},
    {"F10", SDLK_F10, KMOD_NONE, Effect::Deliver, Key::extended(scan::kF10)},
    {"F12", SDLK_F12, KMOD_NONE, Effect::Deliver, Key::extended(scan::kF12)},
    {"KeypadLeftWithoutNumLock", SDLK_KP_4, KMOD_NONE, Effect::Deliver, Key::extended(scan::kLeft)},
    {"KeypadDeleteWithoutNumLock", SDLK_KP_PERIOD, KMOD_NONE, Effect::Deliver,
     Key::extended(scan::kDelete)},
    {"KeypadDigitWithNumLockIsText", SDLK_KP_4, KMOD_NUM, Effect::Ignore, {}},
    {"F11", SDLK_F11, KMOD_NONE, Effect::ToggleFullScreen, {}},
    {"AltEnter", SDLK_RETURN, KMOD_RALT, Effect::ToggleFullScreen, {}},
};

class KeyPressTranslation : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyPressTranslation, GivesTheProgramsKey) {
  const KeyCase& c = GetParam();
  const KeyPress press = translateKeyPress(c.sym, c.mod);
  EXPECT_EQ(press.effect, c.effect);
  // An ignored press or a full screen switch has no key to hand on, so only its effect matters.
  if (c.effect == Effect::Deliver) {
    EXPECT_EQ(press.key, c.key);
  }
}

// Without the name function the tests would be numbered; with it a failure shows the row, as in
// Keys/KeyPressTranslation.GivesTheProgramsKey/CtrlZ.
INSTANTIATE_TEST_SUITE_P(Keys, KeyPressTranslation, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The return value counts the characters that could not be used, here 3 of 7, while the other 4
// are appended in order. The heart has a code page byte and is still refused, because as byte 3 it
// would act as Ctrl+C. The last \xC3 begins a two-byte sequence that never ends and counts as one
// refusal.
TEST(TypedText, BecomesCodePage437Characters) {
  std::vector<Key> keys;
  // a, é, ü, ½, then the euro sign (no glyph), a heart (its glyph sits on
  // control code 3, Ctrl+C) and a broken sequence.
  EXPECT_EQ(appendTypedText("a\xC3\xA9\xC3\xBC\xC2\xBD\xE2\x82\xAC\xE2\x99\xA5\xC3", keys), 3);
  // In code page 437, é is 130, ü is 129 and ½ is 171.
  const std::vector<Key> expected = {Key::character('a'), Key::character(130), Key::character(129),
                                     Key::character(171)};
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace klovix
