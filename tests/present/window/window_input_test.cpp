#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "present/window/window_fixture.hpp"
#include "support/headless_console.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;

void pushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

void pushKeyUp(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

// A key as the keyboard brings it: the press, the text it types, the release.
void pressTyping(SDL_Keycode sym, Uint16 mod, const char* text) {
  pushKey(sym, mod);
  pushText(text);
  pushKeyUp(sym, mod);
}

void pushQuit() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&event), 1);
}

class WindowInput : public testing::TestWindow {
 protected:
  std::vector<Key> waitForKeys() {
    std::vector<Key> keys;
    const WaitResult result = window->waitInput(std::nullopt, keys);
    EXPECT_FALSE(result.endStatus);
    return keys;
  }
};

// Keys typed while the program was busy wait in SDL's queue and come out in
// the order they were typed, text and key presses mixed.
TEST_F(WindowInput, QueuedKeysArriveInOrder) {
  pushText("a");
  pushKey(SDLK_LEFT, KMOD_LCTRL);
  pushKey(SDLK_F11);
  pushText("\xC3\xA9Z");  // é, in code page 437 byte 130
  pushKey(SDLK_c, KMOD_RCTRL);
  pushKey(SDLK_RETURN);
  pushKey(SDLK_DELETE);

  const std::vector<Key> expected = {
      Key::character('a'),          Key::extended(scan::kCtrlLeft), Key::character(130),
      Key::character('Z'),          Key::character(keych::kCtrlC),  Key::character(keych::kEnter),
      Key::extended(scan::kDelete),
  };
  EXPECT_EQ(waitForKeys(), expected);
}

TEST_F(WindowInput, FullScreenKeysAreTheWindowsOwn) {
  pushKey(SDLK_F11);
  pushKey(SDLK_RETURN, KMOD_LALT);
  pushKey(SDLK_F11);
  pushText("q");
  EXPECT_EQ(waitForKeys(), std::vector<Key>{Key::character('q')});
  // Three switches: the window ends on the full screen.
  EXPECT_TRUE(window->fullScreen());
}

TEST_F(WindowInput, UntypableCharacterIsRefused) {
  pushText("\xE2\x82\xAC");  // the euro sign, which code page 437 lacks
  std::vector<Key> keys;
  const WaitResult result = window->waitInput(window->now() + 50ms, keys);
  EXPECT_FALSE(result.endStatus);
  EXPECT_TRUE(keys.empty());
}

TEST_F(WindowInput, ClosingTheWindowEndsTheProgramWithStatusZero) {
  pushText("x");
  pushQuit();
  std::vector<Key> keys;
  EXPECT_EQ(window->waitInput(std::nullopt, keys).endStatus, 0);
  EXPECT_EQ(keys, std::vector<Key>{Key::character('x')});
  // It stays closed for any later wait.
  EXPECT_EQ(window->waitInput(std::nullopt, keys).endStatus, 0);
}

// Alt with a letter or a digit types nothing (so Alt+1 cannot start a
// command at the main menu); Ctrl+Alt, a third-level character on some
// layouts, still types.
TEST_F(WindowInput, AltKeysTypeNothing) {
  pressTyping(SDLK_a, KMOD_LALT, "a");
  pressTyping(SDLK_1, KMOD_RALT, "1");
  pressTyping(SDLK_LEFT, KMOD_LALT, "");
  pressTyping(SDLK_q, KMOD_LCTRL | KMOD_LALT, "@");
  pressTyping(SDLK_b, KMOD_NONE, "b");
  EXPECT_EQ(waitForKeys(), (std::vector<Key>{Key::character('@'), Key::character('b')}));
}

// A terminating signal ends the program with 128 + the signal, as in the
// terminal, not with the 0 of a closed window.
TEST_F(WindowInput, TerminatingSignalsEndWithTheirStatus) {
  for (const int signo : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    ASSERT_EQ(kill(getpid(), signo), 0);
    std::vector<Key> keys;
    EXPECT_EQ(window->waitInput(std::nullopt, keys).endStatus, 128 + signo) << signo;
    // A fresh window for the next signal.
    window.reset();
    window = WindowDisplay::open();
    ASSERT_TRUE(window);
  }
}

// How quickly it returns is window_bench's pollWithNothingWaiting.
TEST_F(WindowInput, PollReturnsWithNothingWaiting) {
  std::vector<Key> keys;
  EXPECT_FALSE(window->waitInput(window->now(), keys).endStatus);
  EXPECT_TRUE(keys.empty());
}

// A pause sleeps to its deadline; with blinking on the screen it wakes only
// to redraw at the phase changes, and without it not at all. What such a
// pause costs is window_bench's blinkingPause.
TEST_F(WindowInput, PauseSleepsAndRedrawsOnlyForBlinking) {
  testing::HeadlessConsole machine;
  machine.console.print("STILL");
  machine.console.present();
  window->present(machine.display.lastFrame());
  const std::uint64_t still = window->renderCount();
  std::vector<Key> keys;
  TimePoint start = window->now();
  window->waitInput(start + 300ms, keys);
  EXPECT_GE(window->now() - start, 300ms);
  EXPECT_EQ(window->renderCount(), still);

  machine.console.setColour(31, 0);
  machine.console.print("BLINK");
  machine.console.present();
  window->present(machine.display.lastFrame());
  const std::uint64_t blinking = window->renderCount();
  start = window->now();
  window->waitInput(start + 4 * kBlinkPhaseLength + 10ms, keys);
  EXPECT_GE(window->now() - start, 4 * kBlinkPhaseLength);
  // Four or five phase changes, as the wait began early or late in a phase.
  EXPECT_GE(window->renderCount(), blinking + 4);
  EXPECT_LE(window->renderCount(), blinking + 5);
  EXPECT_TRUE(keys.empty());
}

// The console on the window: the key wait takes a typed key, and the poll
// gives a key without a character as a zero byte and its scan code.
TEST_F(WindowInput, ConsoleReadsKeysFromTheWindow) {
  HeadlessDisplay clock;
  HeadlessPrinterPort printer;
  HeadlessSpeaker speaker;
  Console console{{*window, clock, speaker, BeepVia::TerminalBell, printer, "."}};
  pushText("7");
  pushKey(SDLK_UP);
  EXPECT_EQ(console.waitKey(), Key::character('7'));
  EXPECT_EQ(console.keyPoll(), std::string("\0H", 2));
  EXPECT_EQ(console.keyPoll(), "");
}

}  // namespace
}  // namespace klovix
