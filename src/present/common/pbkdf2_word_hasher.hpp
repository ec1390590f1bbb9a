#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/word_hasher.hpp"

namespace klovix {

// The stored form of the teacher's word that every edition makes and checks:
// PBKDF2 with HMAC-SHA256, written as
// "$pbkdf2-sha256$i=ITERATIONS$SALT$HASH", salt and hash in base64 without
// padding. A browser checks it with Web Crypto, the desktop with libcrypto.
inline constexpr std::string_view kPbkdf2Prefix = "$pbkdf2-sha256$";
inline constexpr std::uint32_t kPbkdf2Iterations = 600000;
inline constexpr std::size_t kPbkdf2SaltBytes = 16;
inline constexpr std::size_t kPbkdf2HashBytes = 32;

struct Pbkdf2Form {
  std::uint32_t iterations = 0;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

// The parts of a stored form, or nothing when `stored` is not one this
// edition takes: another prefix, an iteration count of 0 or above ten
// million (a hand-made file must not stop the program for hours), a salt of
// none or more than 64 bytes, a hash of fewer than 16 or more than 64, or base64
// that is not the canonical form of its bytes.
std::optional<Pbkdf2Form> parsePbkdf2Form(std::string_view stored);
std::string pbkdf2FormText(const Pbkdf2Form& form);

// Makes and checks the stored form; the edition gives the key derivation
// and the random salt. A form made by an older edition goes to `older`
// when there is one.
class Pbkdf2WordHasher : public WordHasher {
 public:
  explicit Pbkdf2WordHasher(WordHasher* older = nullptr) : older_(older) {}

  std::optional<std::string> hash(std::string_view word) override;
  std::optional<bool> matches(std::string_view stored, std::string_view word) override;
  std::string problem() const override;

 protected:
  // PBKDF2-HMAC-SHA256 of `word` into all of `out`; false after saying why
  // in setProblem.
  virtual bool derive(std::string_view word, std::span<const unsigned char> salt,
                      std::uint32_t iterations, std::span<unsigned char> out) = 0;
  // Random bytes fit for a salt into all of `out`; false after setProblem.
  virtual bool randomBytes(std::span<unsigned char> out) = 0;
  // Whether the two (of one length) are equal, in a time that does not
  // depend on where they differ.
  virtual bool sameBytes(std::span<const unsigned char> a, std::span<const unsigned char> b);

  void setProblem(std::string problem) { problem_ = std::move(problem); }

 private:
  WordHasher* older_;
  bool olderAsked_ = false;
  std::string problem_;
};

}  // namespace klovix
