#pragma once

#include <string>

#include "console/word_hasher.hpp"

namespace klovix::testing {

// A hasher of the tests' own: "$fake$" and the word. It knows no other form,
// as an edition meeting another's hash would not.
class FakeWordHasher : public WordHasher {
 public:
  std::optional<std::string> hash(std::string_view word) override {
    return "$fake$" + std::string(word);
  }
  std::optional<bool> matches(std::string_view stored, std::string_view word) override {
    ++checks;
    if (!stored.starts_with("$fake$")) return std::nullopt;
    return stored.substr(6) == word;
  }
  std::string problem() const override { return "the word is stored in a form not known here"; }

  int checks = 0;
};

// The class settings file holding `word` as the fake hasher stores it.
inline std::string fakeWordSettings(const std::string& word) {
  return "\"TEACHER WORD\",\"$fake$" + word + "\"\r\n";
}

}  // namespace klovix::testing
