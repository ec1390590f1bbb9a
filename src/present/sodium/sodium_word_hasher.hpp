#pragma once

#include <memory>
#include <string>

#include "console/word_hasher.hpp"

namespace klovix {

// The teacher's word as libsodium's crypto_pwhash_str makes it (Argon2id with
// a random salt, the interactive limits). The library is loaded with dlopen
// on the first call, so a class without a word never loads it and the
// program has no link-time dependency on it.
class SodiumWordHasher : public WordHasher {
 public:
  SodiumWordHasher();
  ~SodiumWordHasher() override;

  std::optional<std::string> hash(std::string_view word) override;
  std::optional<bool> matches(std::string_view stored, std::string_view word) override;
  std::string problem() const override { return problem_; }

 private:
  struct Library;
  // The library, loaded and initialised; null after saying why in problem_.
  Library* library();

  std::unique_ptr<Library> library_;
  bool tried_ = false;
  std::string problem_;
};

}  // namespace klovix
