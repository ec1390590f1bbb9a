#include <algorithm>
#include <cmath>
#include <string>

#include "commands/spelltest/test_phases.hpp"
#include "console/console.hpp"
#include "console/line_input.hpp"
#include "console/text_ops.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

// Rounds to the nearest whole number, halves to the even neighbour.
int roundHalfEven(double value) {
  const double lower = std::floor(value);
  const double diff = value - lower;
  if (diff > 0.5) return static_cast<int>(lower) + 1;
  if (diff < 0.5) return static_cast<int>(lower);
  return static_cast<int>(std::fmod(lower, 2.0) == 0 ? lower : lower + 1);
}

// The random word of this turn, skipping finished words with wrap-around;
// 0 when every word is finished.
std::size_t chooseWord(Console& console, const TestState& state) {
  const auto n = static_cast<std::size_t>(state.n);
  const float r = console.random().next();
  auto i = static_cast<std::size_t>(std::floor(r * state.n + 1.0f));
  // In single precision r * n can round up to n for very long lists.
  if (i > n) i = n;
  std::size_t steps = 0;
  while (state.needed[i] == 0) {
    i = i % n + 1;
    if (++steps > n) return 0;
  }
  return i;
}

void announce(Shell& shell) {
  Console& console = shell.console();
  console.clearScreen();
  for (int radius = 210; radius >= 5; radius -= 5) {
    console.graphics().circle({150, 100}, static_cast<float>(radius), 2);
    shell.delay(shell.speed().circleDelay);
  }
}

// The band across the circles, with the word in it unless it is dictated;
// the spoken word starts with the flash.
void showWord(Shell& shell, const std::string& word) {
  Console& console = shell.console();
  console.placeCursor(12, 1);
  const std::string band(40, ' ');
  for (int i = 0; i < 3; ++i) console.print(band);
  const SpeechMode speech = console.speech().mode();
  if (speech != SpeechMode::Dictation) {
    console.placeCursor(13, wordColumn(word.size()));
    console.print(word);
  }
  if (speech != SpeechMode::Off) console.speech().say(word);
}

std::string askAnswer(Console& console, const std::string& word) {
  console.setScreenMode(ScreenMode::Text);
  console.clearScreen();
  console.setColour(9, 0);
  console.placeCursor(9, 7);
  console.print("SPELL THE WORD . . . .");
  console.placeCursor(13, answerColumn(word.size()));
  // Keys pressed while the word was shown must not reach the answer.
  console.discardTypeAhead();
  if (console.speech().mode() == SpeechMode::Off) return readText(console, QuestionMark::Yes);
  return readText(console, QuestionMark::Yes, [&] { console.speech().say(word); });
}

void remainingScreen(Shell& shell, const TestState& state) {
  Console& console = shell.console();
  console.setColour(11);
  console.clearScreen();
  console.placeCursor(13, 19);
  console.printNumber(state.remaining(), Separator::End);
  shell.delay(shell.speed().pauseDelay);
}

void wrongAnswer(Shell& shell, TestState& state, std::size_t i) {
  Console& console = shell.console();
  console.setScreenMode(ScreenMode::Text);
  console.clearScreen();
  state.wrong += 1;
  state.wrongAnswers[i] += 1;
  console.placeCursor(8, 6);
  console.print("You Spelled it  W R O N G !!!");
  console.placeCursor(13, wordColumn(state.testWords[i].size()));
  console.setColour(2);
  console.print(state.testWords[i]);
  console.speech().sayAndSpell(state.testWords[i]);
  if (state.needed[i] == 1) state.progress -= 1;
  console.placeCursor(23, 14);
  console.print("Please Hit Key");
  console.waitKey();
  remainingScreen(shell, state);
  state.needed[i] = 2;
  console.setScreenMode(ScreenMode::Graphics);
}

void correctAnswer(Shell& shell, TestState& state, std::size_t i) {
  Console& console = shell.console();
  console.clearScreen();
  state.correct += 1;
  rewardAnimation(shell);
  state.needed[i] -= 1;
  shell.delay(shell.speed().pauseDelay);
  console.clearScreen();
  state.progress += 1;
  console.setScreenMode(ScreenMode::Text);
  remainingScreen(shell, state);
  console.setScreenMode(ScreenMode::Graphics);
}

}  // namespace

// A word of 35 or more characters (only a list made by hand holds one) would
// come out at column 0 or left of it: it starts at column 1 instead and wraps.
int wordColumn(std::size_t length) {
  return std::max(1, roundHalfEven(20.0 - static_cast<double>(length) / 2));
}

int answerColumn(std::size_t length) {
  return std::max(1, roundHalfEven(18.0 - static_cast<double>(length) / 2));
}

void runDrill(Shell& shell, TestState& state) {
  Console& console = shell.console();
  for (;;) {
    const std::size_t i = chooseWord(console, state);
    if (i == 0) return;
    const std::string& word = state.testWords[i];
    // Synthesised while the circles run, so the flash does not wait for it.
    console.speech().prepare(word);
    announce(shell);
    showWord(shell, word);
    shell.delay(state.needed[i] == 2 ? shell.speed().flashDelayLong
                                     : shell.speed().flashDelayShort);
    state.tries += 1;
    const std::string answer = askAnswer(console, word);
    console.setScreenMode(ScreenMode::Graphics);
    if (wordInCapitals(answer) == word) {
      correctAnswer(shell, state, i);
    } else {
      wrongAnswer(shell, state, i);
    }
  }
}

}  // namespace klovix
