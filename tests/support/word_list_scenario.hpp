#pragma once

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_list.hpp"
#include "support/scenario.hpp"

namespace klovix::testing {

// A file name as typed at a prompt, for tables of names.
struct NameCase {
  const char* label;
  const char* typed;
};
inline void PrintTo(const NameCase& c, std::ostream* os) { *os << c.label; }

// The bytes of a word list as the program writes it.
inline std::string wordListBytes(const std::vector<std::string>& words) {
  std::string bytes;
  for (const std::string& word : words) bytes += "\"" + word + "\"\r\n";
  return bytes;
}

// The words W1, W2, ... Wn.
inline std::vector<std::string> numberedWords(int n) {
  std::vector<std::string> words;
  for (int i = 1; i <= n; ++i) words.push_back("W" + std::to_string(i));
  return words;
}

inline std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The whole program with its real commands, with a speed file in place so
// that the main menu follows the title screen at once.
class WordListScenario : public Scenario {
 protected:
  static constexpr std::string_view kQuestion = "Enter NAME of File you want to ( ";

  WordListScenario() { writeFile("KLOVIX10.MHZ", "33\r\n"); }

  // Types `keys` (the first is taken by the title screen) and runs the program.
  int runWith(std::string_view keys) {
    display.type(keys);
    return run(menuCommands());
  }

  // The first row whose text at `col` starts with `text`; 0 when there is none.
  int findRow(std::string_view text, int col = 1) const {
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      if (row(r).compare(col - 1, text.size(), text) == 0) return r;
    }
    return 0;
  }

  bool showsMainMenu() const { return at(8, 35, 9) == "MAIN MENU"; }

  // The screen as text, for failure messages.
  std::string screenDump() const {
    std::string out = "\n";
    for (int r = 1; r <= TextScreen::kRows; ++r) {
      std::string text = row(r);
      text.erase(text.find_last_not_of(' ') + 1);
      out += (r < 10 ? " " : "") + std::to_string(r) + "|" + text + "\n";
    }
    return out;
  }

  // The names of the word-list files in the directory, sorted.
  std::vector<std::string> wordListFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".FIL") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace klovix::testing
