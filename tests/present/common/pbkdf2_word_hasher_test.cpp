/*
 * Runs the hashing and checking of stored words with the key derivation and the random source
 * replaced, so results are repeatable and cost little time. MixingHasher overrides the two hooks,
 * derive() and randomBytes(), while hash(), matches() and problem() stay those of the base class.
 * A string it made is parsed, written out again and altered to show which parts count. Damaged
 * strings and other forms follow, with the call counter showing that nothing was derived for them.
 */
#include "present/common/pbkdf2_word_hasher.hpp"

#include <gtest/gtest.h>

#include "support/fake_word_hasher.hpp"

namespace klovix {
namespace {

// A stand-in for the edition's derivation (not PBKDF2): each output byte
// mixes the word, the salt and the count, so a wrong one of any of the
// three gives other bytes. Counts its calls.
class MixingHasher : public Pbkdf2WordHasher {
 public:
  using Pbkdf2WordHasher::Pbkdf2WordHasher;
  // Lets a test see that a string was turned away before any derivation, which the result alone
  // would not tell.
  int derived = 0;
  unsigned char nextRandom = 0;

 protected:
  bool derive(std::string_view word, std::span<const unsigned char> salt, std::uint32_t iterations,
              std::span<unsigned char> out) override {
    ++derived;
    // mix is not reset between output bytes, so byte i depends on i + 1 passes over the word and
    // the salt.
    std::uint32_t mix = iterations;
    for (std::size_t i = 0; i < out.size(); ++i) {
      for (const char c : word) mix = mix * 31 + static_cast<unsigned char>(c);
      for (const unsigned char b : salt) mix = mix * 37 + b;
      out[i] = static_cast<unsigned char>(mix >> 7);
    }
    return true;
  }
  bool randomBytes(std::span<unsigned char> out) override {
    // The first 16-byte salt is therefore 0 to 15; the counter goes on, so the next hash from the
    // same object gets another salt.
    for (unsigned char& b : out) b = nextRandom++;
    return true;
  }
};

TEST(Pbkdf2Form, RoundTripsAndMakesTheSharedParameters) {
  MixingHasher hasher;
  const std::optional<std::string> stored = hasher.hash("owl7");
  ASSERT_TRUE(stored);
  // The prefix takes 24 characters, the 16 salt bytes give 22 digits without padding, and the $
  // after them makes 47. The 32-byte hash adds 43 more.
  EXPECT_EQ(stored->substr(0, 47), "$pbkdf2-sha256$i=600000$AAECAwQFBgcICQoLDA0ODw$");
  EXPECT_EQ(stored->size(), 47U + 43U);
  const std::optional<Pbkdf2Form> form = parsePbkdf2Form(*stored);
  ASSERT_TRUE(form);
  EXPECT_EQ(pbkdf2FormText(*form), *stored);
  EXPECT_EQ(hasher.matches(*stored, "owl7"), true);
  EXPECT_EQ(hasher.matches(*stored, "owl8"), false);
  // The salt and the count of the string are the ones used.
  Pbkdf2Form other = *form;
  other.salt[0] ^= 1;
  EXPECT_EQ(hasher.matches(pbkdf2FormText(other), "owl7"), false);
  other = *form;
  other.iterations = 600001;
  EXPECT_EQ(hasher.matches(pbkdf2FormText(other), "owl7"), false);
  // Every length of base64's last group.
  for (std::size_t size = 1; size <= 4; ++size) {
    // Divided by 3, salts of 1 to 4 bytes leave 1, 2, 0, 1 and hashes of 17 to 20 bytes leave 2,
    // 0, 1, 2, so both fields meet each possible ending.
    const Pbkdf2Form sized{.iterations = 1,
                           .salt = std::vector<unsigned char>(size, 0xFF),
                           .hash = std::vector<unsigned char>(16 + size, 0xA5)};
    EXPECT_EQ(parsePbkdf2Form(pbkdf2FormText(sized))->salt, sized.salt) << size;
    EXPECT_EQ(parsePbkdf2Form(pbkdf2FormText(sized))->hash, sized.hash) << size;
  }
}

TEST(Pbkdf2Form, RefusesWhatIsNotItsCanonicalForm) {
  const std::string salt = "AAECAwQFBgcICQoLDA0ODw";
  const std::string hash = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8";
  const std::string good = "$pbkdf2-sha256$i=600000$" + salt + "$" + hash;
  ASSERT_TRUE(parsePbkdf2Form(good));
  struct Case {
    const char* what;
    std::string stored;
  };
  // 4294967296 is 2^32 and would wrap to 0 in 32 bits. 88 digits decode to 66 bytes, 20 digits to
  // 15. Cutting the hash to 41 digits leaves one over, six bits and so no whole byte. Its proper
  // last digit 8 has the value 60, whose two spare bits are zero; h is 33 and sets one of them.
  const Case cases[] = {
      {"another digest", "$pbkdf2-sha512$i=600000$" + salt + "$" + hash},
      {"no count", "$pbkdf2-sha256$" + salt + "$" + hash},
      {"an empty count", "$pbkdf2-sha256$i=$" + salt + "$" + hash},
      {"a count of 0", "$pbkdf2-sha256$i=0$" + salt + "$" + hash},
      {"a leading zero", "$pbkdf2-sha256$i=0600000$" + salt + "$" + hash},
      {"a sign", "$pbkdf2-sha256$i=+600000$" + salt + "$" + hash},
      {"a count past ten million", "$pbkdf2-sha256$i=10000001$" + salt + "$" + hash},
      {"a count past 32 bits", "$pbkdf2-sha256$i=4294967296$" + salt + "$" + hash},
      {"letters in the count", "$pbkdf2-sha256$i=6e5$" + salt + "$" + hash},
      {"no hash", "$pbkdf2-sha256$i=600000$" + salt},
      {"an empty salt", "$pbkdf2-sha256$i=600000$$" + hash},
      {"a salt past 64 bytes", "$pbkdf2-sha256$i=600000$" + std::string(88, 'A') + "$" + hash},
      {"a hash under 16 bytes", "$pbkdf2-sha256$i=600000$" + salt + "$AAECAwQFBgcICQoLDA0O"},
      {"a hash past 64 bytes", "$pbkdf2-sha256$i=600000$" + salt + "$" + std::string(88, 'A')},
      {"padding", good + "="},
      {"a lone last digit", "$pbkdf2-sha256$i=600000$" + salt + "$" + hash.substr(0, 41)},
      {"last bits not zero", "$pbkdf2-sha256$i=600000$" + salt + "$" + hash.substr(0, 42) + "h"},
      {"a character outside base64",
       "$pbkdf2-sha256$i=600000$" + salt + "$" + hash.substr(0, 42) + "-"},
      {"a blank", "$pbkdf2-sha256$i=600000$ " + salt + "$" + hash},
      {"a part too many", good + "$" + hash},
  };
  MixingHasher hasher;
  for (const Case& c : cases) {
    EXPECT_FALSE(parsePbkdf2Form(c.stored)) << c.what;
    // nullopt keeps "cannot tell" apart from false, which would mean a wrong word.
    EXPECT_EQ(hasher.matches(c.stored, "owl7"), std::nullopt) << c.what;
  }
  EXPECT_EQ(hasher.derived, 0);
  // Read after the loop, so this is the message of the last case.
  EXPECT_NE(hasher.problem().find("damaged"), std::string::npos) << hasher.problem();
}

// Another form goes to the older hasher, whose answer and problem count;
// without one, it cannot be checked, and the word itself never matches.
TEST(Pbkdf2Form, AnotherFormGoesToTheOlderHasherWhenThereIsOne) {
  testing::FakeWordHasher older;
  // The hasher goes on using older through the pointer, so older is declared first and outlives
  // it.
  MixingHasher hasher(&older);
  EXPECT_EQ(hasher.matches("$fake$owl7", "owl7"), true);
  EXPECT_EQ(hasher.matches("$argon2id$v=19$x", "owl7"), std::nullopt);
  EXPECT_EQ(hasher.problem(), older.problem());
  EXPECT_EQ(older.checks, 2);
  EXPECT_TRUE(hasher.hash("owl7")->starts_with("$pbkdf2-sha256$"));

  MixingHasher alone;
  EXPECT_EQ(alone.matches("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA", "owl7"), std::nullopt);
  EXPECT_NE(alone.problem().find("set the word again with klovix teacher-word"), std::string::npos);
  // Comparing the stored text with the word directly would give true here.
  EXPECT_EQ(alone.matches("owl7", "owl7"), std::nullopt);
  EXPECT_NE(alone.problem().find("cannot check"), std::string::npos);
  EXPECT_EQ(alone.derived, 0);
}

}  // namespace
}  // namespace klovix
