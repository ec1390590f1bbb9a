#include "present/openssl/openssl_word_hasher.hpp"

#include <gtest/gtest.h>

#include "present/sodium/sodium_word_hasher.hpp"

namespace klovix {
namespace {

std::vector<unsigned char> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

std::vector<unsigned char> fromHex(std::string_view hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(
        static_cast<unsigned char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return bytes;
}

// PBKDF2-HMAC-SHA256's published vectors (RFC 7914, section 11), and the
// stored form itself with its own parameters (600,000 iterations, a 16-byte
// salt), computed with Python's hashlib.pbkdf2_hmac; the word in the code
// page, as the menu's keyboard types it.
struct Vector {
  const char* word;
  std::uint32_t iterations;
  std::vector<unsigned char> salt;
  const char* hashHex;
};

TEST(OpenSslWordHasher, ChecksTheKnownVectors) {
  std::vector<unsigned char> salt16;
  for (unsigned char b = 0x10; b < 0x20; ++b) salt16.push_back(b);
  const Vector vectors[] = {
      {"passwd", 1, bytesOf("salt"),
       "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
       "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
      {"Password", 80000, bytesOf("NaCl"),
       "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
       "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
      {"owl7", 600000, salt16, "a7ea41f83c1e81b73c29e15d9e30b80ca5f14e6b2b1d3421916d24bea9725865"},
      {"\x82"
       "cole",
       600000, salt16, "1933866eeaf1d64c500c2764bf2b4b485253d238a248acdd098d821c615d92ba"},
  };
  OpenSslWordHasher hasher;
  for (const Vector& v : vectors) {
    const std::string stored =
        pbkdf2FormText({.iterations = v.iterations, .salt = v.salt, .hash = fromHex(v.hashHex)});
    EXPECT_EQ(hasher.matches(stored, v.word), true) << stored << " " << hasher.problem();
    const std::string word(v.word);
    EXPECT_EQ(hasher.matches(stored, word.substr(0, word.size() - 1)), false) << stored;
    EXPECT_EQ(hasher.matches(stored, word + "x"), false) << stored;
  }
}

// Its own hash: the shared form, salted (the same word twice gives two
// strings), one way, and checked by itself.
TEST(OpenSslWordHasher, MakesTheSharedFormSalted) {
  OpenSslWordHasher hasher;
  const std::optional<std::string> first = hasher.hash("owl7");
  const std::optional<std::string> second = hasher.hash("owl7");
  ASSERT_TRUE(first && second) << hasher.problem();
  EXPECT_TRUE(first->starts_with("$pbkdf2-sha256$i=600000$")) << *first;
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->find('"'), std::string::npos);
  const std::optional<Pbkdf2Form> form = parsePbkdf2Form(*first);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->salt.size(), 16U);
  EXPECT_EQ(form->hash.size(), 32U);
  EXPECT_EQ(hasher.matches(*first, "owl7"), true);
  EXPECT_EQ(hasher.matches(*second, "OWL7"), false);
}

// A class whose word was set with libsodium's Argon2id keeps working.
TEST(OpenSslWordHasher, AWordSetBeforeGoesToTheOlderHasher) {
  SodiumWordHasher argon2;
  const std::optional<std::string> old = argon2.hash("owl7");
  ASSERT_TRUE(old) << argon2.problem();
  OpenSslWordHasher hasher(&argon2);
  EXPECT_EQ(hasher.matches(*old, "owl7"), true);
  EXPECT_EQ(hasher.matches(*old, "owl8"), false);
  EXPECT_TRUE(hasher.hash("owl7")->starts_with("$pbkdf2-sha256$"));
  EXPECT_EQ(hasher.matches("$other$abc", "owl7"), std::nullopt);
  EXPECT_NE(hasher.problem().find("cannot check"), std::string::npos) << hasher.problem();
}

}  // namespace
}  // namespace klovix
