#include "present/sodium/sodium_word_hasher.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

// The library's own hash: salted (the same word twice gives two strings),
// one way (the word is not in it), and checked by the library.
TEST(SodiumWordHasher, HashesAreSaltedArgon2idAndCheckTheWord) {
  SodiumWordHasher hasher;
  const std::optional<std::string> first = hasher.hash("owl7");
  const std::optional<std::string> second = hasher.hash("owl7");
  ASSERT_TRUE(first && second) << hasher.problem();
  EXPECT_TRUE(first->starts_with("$argon2id$")) << *first;
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->find("owl7"), std::string::npos);
  EXPECT_EQ(hasher.matches(*first, "owl7"), true);
  EXPECT_EQ(hasher.matches(*second, "owl7"), true);
  EXPECT_EQ(hasher.matches(*first, "owl"), false);
  EXPECT_EQ(hasher.matches(*first, "OWL7"), false);
}

TEST(SodiumWordHasher, AFormItCannotCheckGivesNothingAndSaysWhy) {
  SodiumWordHasher hasher;
  EXPECT_EQ(hasher.matches("$pbkdf2-sha256$i=600000$c2FsdA$aGFzaA", "owl7"), std::nullopt);
  EXPECT_NE(hasher.problem().find("cannot check"), std::string::npos);
  EXPECT_EQ(hasher.matches("owl7", "owl7"), std::nullopt);  // never the word itself
}

}  // namespace
}  // namespace klovix
