#pragma once

#include "present/common/pbkdf2_word_hasher.hpp"

namespace klovix {

// The teacher's word in the stored form every edition shares, made and
// checked with the browser's Web Crypto (PBKDF2 through
// crypto.subtle.deriveBits, the salt from crypto.getRandomValues). Web
// Crypto's subtle part exists only on a page opened over https or from this
// computer; elsewhere the word cannot be checked, and the problem says so.
// The program waits for each derivation (asyncify), as it waits for a key.
class WebWordHasher : public Pbkdf2WordHasher {
 protected:
  bool derive(std::string_view word, std::span<const unsigned char> salt, std::uint32_t iterations,
              std::span<unsigned char> out) override;
  bool randomBytes(std::span<unsigned char> out) override;
};

}  // namespace klovix
