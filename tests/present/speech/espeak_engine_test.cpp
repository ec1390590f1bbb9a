#include "present/speech/espeak_engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "console/cp437.hpp"

namespace klovix {
namespace {

// A voice is taken only when the engine lists it, and a variant only when
// its list of variants has it; any other name never reaches the library,
// which may fail inside on one (a long variant overran a buffer there).
TEST(EspeakEngine, TakesOnlyVoicesAndVariantsItLists) {
  const struct {
    std::string voice;
    bool taken;
  } cases[] = {
      {"en", true},
      {"en-us", true},
      {"EN-US", false},
      {"en+m3", true},
      {"en-us+klatt", true},
      {"en+", false},
      {"en+xyz", false},
      {"en+" + std::string(37, 'a'), false},
      {"en+" + std::string(400, 'a'), false},
      {"+m3", false},
      {"no-such-voice", false},
      {"en+m3+m3", false},
      {"../../etc/passwd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice);
    std::string problem;
    const std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({c.voice, 140, {}}, problem);
    ASSERT_TRUE(engine) << problem;
    EXPECT_EQ(engine->voice(), c.taken ? c.voice : "en");
  }
}

TEST(EspeakEngine, SaysWordsAndLettersAtItsOwnRateAndPace) {
  std::string problem;
  std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"en", 140, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  const auto word = engine->synthesise("ELEPHANT", SpeechUnit::Words).get();
  const auto letter = engine->synthesise("A", SpeechUnit::Letter).get();
  const auto markup = engine->synthesise("<", SpeechUnit::Letter).get();
  EXPECT_EQ(word->sampleRate, 22050);
  // "elephant" lasts about 0.6 s at 140 words a minute; a letter less.
  EXPECT_GT(word->duration(), std::chrono::milliseconds(300));
  EXPECT_LT(word->duration(), std::chrono::seconds(2));
  EXPECT_GT(letter->duration(), std::chrono::milliseconds(100));
  EXPECT_LT(letter->duration(), word->duration());
  EXPECT_FALSE(markup->samples.empty());

  engine.reset();
  engine = EspeakEngine::open({"en", 80, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  EXPECT_GT(engine->synthesise("ELEPHANT", SpeechUnit::Words).get()->duration(),
            word->duration() * 3 / 2);
}

// The drill's words are in capitals, accented ones included (\x90 E acute):
// each is said as the word in small letters, not as letters to spell out,
// which takes more than twice as long. The engine varies its samples a
// little from one call to the next, so only the lengths are compared.
TEST(EspeakEngine, SaysAWordInCapitalsAsTheWordInSmallLetters) {
  std::string problem;
  std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"fr", 140, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  for (const std::string word : {"CAF\x90", "\x90T\x90"}) {
    std::string small;
    for (const char c : word) small += static_cast<char>(cp437Small(static_cast<std::uint8_t>(c)));
    const auto capitals = engine->synthesise(word, SpeechUnit::Words).get()->duration();
    const auto smallLetters = engine->synthesise(small, SpeechUnit::Words).get()->duration();
    EXPECT_LT(capitals, smallLetters * 11 / 10) << word;
    EXPECT_GT(capitals, smallLetters * 9 / 10) << word;
  }
}

}  // namespace
}  // namespace klovix
