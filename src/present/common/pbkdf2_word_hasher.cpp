/*
 * Makes and checks the stored text of a word, leaving key derivation and random bytes to a derived
 * class. Hashing fills a fresh salt, derives from it and writes both out as text; checking parses
 * that text and derives again with the salt and count found there. A text with another prefix goes
 * to the older hasher if one was given. Each call notes whether that hasher was asked, so that
 * problem() reports from the right one.
 */
#include "present/common/pbkdf2_word_hasher.hpp"

#include <charconv>

namespace klovix {
namespace {

constexpr std::string_view kBase64Digits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kMostIterations = 10000000;
constexpr std::size_t kMostSaltBytes = 64;
// Checking derives as many bytes as the stored hash has, so without a lower limit an empty hash
// would match every word.
constexpr std::size_t kFewestHashBytes = 16;
constexpr std::size_t kMostHashBytes = 64;
constexpr std::string_view kArgon2Prefix = "$argon2";

std::string base64(std::span<const unsigned char> bytes) {
  std::string text;
  std::uint32_t bits = 0;
  int held = 0;
  for (const unsigned char byte : bytes) {
    // Bits already written may run off the top; only the lowest `held` ones still count.
    bits = (bits << 8) | byte;
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += kBase64Digits[(bits >> held) & 0x3F];
    }
  }
  // The last bits are filled up with zeros on the right: the single byte FF hex gives "/" and,
  // from the two bits left, "w".
  if (held > 0) text += kBase64Digits[(bits << (6 - held)) & 0x3F];
  return text;
}

// The bytes of unpadded base64, or nothing for a text that is not the
// canonical form of any (a stray character, a lone last digit, or last bits
// left over that are not zero).
std::optional<std::vector<unsigned char>> fromBase64(std::string_view text) {
  std::vector<unsigned char> bytes;
  std::uint32_t bits = 0;
  int held = 0;
  for (const char c : text) {
    const std::size_t digit = kBase64Digits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    held += 6;
    if (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<unsigned char>((bits >> held) & 0xFF));
    }
  }
  // Six bits held means a last digit that completes no byte. "/w" leaves four zero bits and gives
  // FF hex; "/x" leaves 0001 and is refused, so no two texts stand for the same bytes.
  if (held >= 6 || (bits & ((1U << held) - 1)) != 0) return std::nullopt;
  return bytes;
}

}  // namespace

std::optional<Pbkdf2Form> parsePbkdf2Form(std::string_view stored) {
  if (!stored.starts_with(kPbkdf2Prefix)) return std::nullopt;
  std::string_view rest = stored.substr(kPbkdf2Prefix.size());
  if (!rest.starts_with("i=")) return std::nullopt;
  rest.remove_prefix(2);
  Pbkdf2Form form;
  const auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), form.iterations);
  const std::size_t digits = static_cast<std::size_t>(end - rest.data());
  // The digit count is tested before rest[0], which an empty rest does not have. Refusing a
  // leading zero rules out a count of 0 as well as a second spelling of the same number.
  if (error != std::errc() || digits == 0 || rest[0] == '0' || form.iterations > kMostIterations)
    return std::nullopt;
  rest.remove_prefix(digits);
  if (!rest.starts_with('$')) return std::nullopt;
  rest.remove_prefix(1);
  const std::size_t dollar = rest.find('$');
  if (dollar == std::string_view::npos) return std::nullopt;
  std::optional<std::vector<unsigned char>> salt = fromBase64(rest.substr(0, dollar));
  // The hash runs to the end of the text; a further '$' is no base64 digit and fails here.
  std::optional<std::vector<unsigned char>> hash = fromBase64(rest.substr(dollar + 1));
  if (!salt || salt->empty() || salt->size() > kMostSaltBytes || !hash ||
      hash->size() < kFewestHashBytes || hash->size() > kMostHashBytes)
    return std::nullopt;
  form.salt = std::move(*salt);
  form.hash = std::move(*hash);
  return form;
}

std::string pbkdf2FormText(const Pbkdf2Form& form) {
  return std::string(kPbkdf2Prefix) + "i=" + std::to_string(form.iterations) + "$" +
         base64(form.salt) + "$" + base64(form.hash);
}

std::optional<std::string> Pbkdf2WordHasher::hash(std::string_view word) {
  olderAsked_ = false;
  // Both buffers get their full size now, because randomBytes and derive fill the span they are
  // given.
  Pbkdf2Form form{.iterations = kPbkdf2Iterations,
                  .salt = std::vector<unsigned char>(kPbkdf2SaltBytes),
                  .hash = std::vector<unsigned char>(kPbkdf2HashBytes)};
  // The salt must be filled before derive reads it, and || keeps that order.
  if (!randomBytes(form.salt) || !derive(word, form.salt, form.iterations, form.hash))
    return std::nullopt;
  return pbkdf2FormText(form);
}

std::optional<bool> Pbkdf2WordHasher::matches(std::string_view stored, std::string_view word) {
  olderAsked_ = false;
  if (!stored.starts_with(kPbkdf2Prefix)) {
    if (older_) {
      olderAsked_ = true;
      return older_->matches(stored, word);
    }
    setProblem(stored.starts_with(kArgon2Prefix)
                   ? "set the word again with klovix teacher-word --set to check it here"
                   : "the word is stored in a form this edition cannot check");
    // Nothing means the word could not be checked; false is kept for a word that was checked and
    // differs.
    return std::nullopt;
  }
  const std::optional<Pbkdf2Form> form = parsePbkdf2Form(stored);
  if (!form) {
    setProblem("the stored word is damaged: set it again with klovix teacher-word --set");
    return std::nullopt;
  }
  // Length and iterations come from the stored form, not from the constants for new ones, so a
  // word stored with other values still checks.
  std::vector<unsigned char> derived(form->hash.size());
  if (!derive(word, form->salt, form->iterations, derived)) return std::nullopt;
  return sameBytes(derived, form->hash);
}

std::string Pbkdf2WordHasher::problem() const {
  return olderAsked_ && older_ ? older_->problem() : problem_;
}

bool Pbkdf2WordHasher::sameBytes(std::span<const unsigned char> a,
                                 std::span<const unsigned char> b) {
  if (a.size() != b.size()) return false;
  unsigned char differ = 0;
  // Differences are gathered over the full length, with no early exit at the first one.
  for (std::size_t i = 0; i < a.size(); ++i) differ |= static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

}  // namespace klovix
