#pragma once

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/command_list.hpp"
#include "console/random_generator.hpp"
#include "support/scenario.hpp"

namespace klovix::testing {

// The date field of a report line written on the fixture's day.
inline const std::string kDate = "\"03-14-1994\",";

// One turn of the drill as the program is expected to play it.
struct Turn {
  std::size_t drawn = 0;  // floor(r * N + 1), before skipping finished words
  std::size_t asked = 0;
  int neededBefore = 2;
};

// The keys that answer a whole drill, and what the drill should count.
struct DrillScript {
  std::string keys;
  std::vector<Turn> turns;
  int tries = 0;
  int correct = 0;
  int wrong = 0;
};

// Given a turn, the text to type as a wrong
// answer, or nothing to answer right.
using AnswerPolicy = std::function<std::optional<std::string>(const Turn&)>;

inline std::optional<std::string> alwaysRight(const Turn&) { return std::nullopt; }

// Plays the drill on a generator seeded as the main menu seeds it, so the
// test knows which word each turn asks. A wrong answer is followed by the key
// of the wrong-answer screen.
inline DrillScript scriptDrill(double seed, const std::vector<std::string>& words,
                               const AnswerPolicy& policy) {
  RandomGenerator random;
  random.seed(seed);
  const std::size_t n = words.size();
  std::vector<int> needed(n + 1, 2);
  DrillScript script;
  for (;;) {
    Turn turn;
    turn.drawn = static_cast<std::size_t>(std::floor(random.next() * static_cast<float>(n) + 1.0f));
    std::size_t i = turn.drawn;
    std::size_t steps = 0;
    while (needed[i] == 0 && steps <= n) {
      i = i % n + 1;
      ++steps;
    }
    if (steps > n) return script;
    turn.asked = i;
    turn.neededBefore = needed[i];
    const std::optional<std::string> wrongText = policy(turn);
    ++script.tries;
    if (wrongText) {
      script.keys += *wrongText + "\rk";
      needed[i] = 2;
      ++script.wrong;
    } else {
      script.keys += words[i - 1] + "\r";
      needed[i] -= 1;
      ++script.correct;
    }
    script.turns.push_back(turn);
  }
}

// A word-list file as MakeFile writes it.
inline std::string wordListBytes(const std::vector<std::string>& words) {
  std::string bytes;
  for (const std::string& word : words) bytes += "\"" + word + "\"\r\n";
  return bytes;
}

// The pause of a delay loop of `counts` at 33 MHz with the time scale 1:
// 10 ms per count divided by the speed.
inline std::chrono::nanoseconds pauseAt33(double counts) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(counts * 0.010 / 33));
}

// The main menu seeds the generator from the clock's minutes and seconds;
// this clock gives seed 709 and the date of the report records.
inline constexpr LocalTime kClock{1994, 3, 14, 10, 7, 9.0};
inline constexpr double kSeed = 709;

// The program with the speed file for 33 MHz, the fixed clock and ANN
// enrolled with an empty report.
class SpellTest : public Scenario {
 protected:
  SpellTest() {
    writeFile("KLOVIX10.MHZ", "33\r\n");
    writeFile("ANN.RPT", "");
    display.setLocalTime(kClock);
  }

  void writeList(const std::string& name, const std::vector<std::string>& words) {
    writeFile(name + ".FIL", wordListBytes(words));
  }

  // Title key, menu key 6, ANN and the list, then the start screen's key.
  static std::string startKeys(const std::string& list = "WEEK1") {
    return " 6ANN\r" + list + "\r ";
  }

  int runTest(double timeScale = 0.0, Display* front = nullptr) {
    return run(menuCommands(), timeScale, front);
  }
};

}  // namespace klovix::testing
