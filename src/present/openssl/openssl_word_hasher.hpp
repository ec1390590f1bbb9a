#pragma once

#include <memory>

#include "present/common/pbkdf2_word_hasher.hpp"

namespace klovix {

// The teacher's word in the stored form every edition shares, made and
// checked with OpenSSL's libcrypto (PKCS5_PBKDF2_HMAC, RAND_bytes,
// CRYPTO_memcmp). The library is loaded with dlopen on the first call, so a
// class without a word never loads it and the program has no link-time
// dependency on it. A form made before (Argon2id) goes to `older`.
class OpenSslWordHasher : public Pbkdf2WordHasher {
 public:
  explicit OpenSslWordHasher(WordHasher* older = nullptr);
  ~OpenSslWordHasher() override;

 protected:
  bool derive(std::string_view word, std::span<const unsigned char> salt, std::uint32_t iterations,
              std::span<unsigned char> out) override;
  bool randomBytes(std::span<unsigned char> out) override;
  bool sameBytes(std::span<const unsigned char> a, std::span<const unsigned char> b) override;

 private:
  struct Library;
  // The library, loaded; null after saying why in the problem.
  Library* library();

  std::unique_ptr<Library> library_;
  bool tried_ = false;
};

}  // namespace klovix
