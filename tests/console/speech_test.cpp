/*
 * Checks what Speech asks of its engine and when the resulting samples reach the speaker. The
 * fixture joins a fake engine, a hand-driven clock and a recording speaker through a real
 * MusicPlayer, so speech and music share one timeline. A sound the engine already has is played
 * during say(); one that is still held leaves the utterance waiting until a later deliver() finds
 * it. The tests move the clock themselves and compare start times, silences and sample values.
 */
#include "console/speech.hpp"

#include <gtest/gtest.h>

#include "console/music.hpp"
#include "console/music_fakes.hpp"
#include "support/fake_speech_engine.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::FakeSpeechEngine;

// Runs of equal samples in a block: (value, length).
std::vector<std::pair<int, std::size_t>> runs(const SampleBlock& block) {
  std::vector<std::pair<int, std::size_t>> out;
  for (const std::int16_t s : block.samples) {
    // A new run starts with length 0 because the line below counts the current sample too.
    if (out.empty() || out.back().first != s) out.emplace_back(s, 0);
    ++out.back().second;
  }
  return out;
}

// The members are built in the order they are declared: the player needs the speaker and clock,
// and speech needs the player. The constructor body runs after them all, so the engine can be
// attached there.
class SpeechTest : public ::testing::Test {
 protected:
  SpeechTest() { speech.setEngine(&engine, SpeechMode::Say); }

  testing::FakeMusicClock clock;
  testing::RecordingSpeaker speaker;
  MusicPlayer player{speaker, clock};
  FakeSpeechEngine engine;
  Speech speech{player};
};

TEST_F(SpeechTest, SaysTheWordNow) {
  // Moving off zero shows that the word starts at the current time and not at the clock's origin.
  clock.advance(3s);
  speech.say("CAT");
  ASSERT_EQ(speaker.playedSamples.size(), 1u);
  EXPECT_EQ(speaker.playedSamples[0].startsAt, at(3s));
  EXPECT_EQ(runs(*speaker.playedSamples[0].block),
            (std::vector<std::pair<int, std::size_t>>{{20000, FakeSpeechEngine::kWordSamples}}));
}

TEST_F(SpeechTest, SpellsLetterByLetterWithGapsAndBlanksAsPauses) {
  speech.sayAndSpell("AB C");
  // The word and its spelling form one block, so the gaps are silent samples inside it and not
  // separate start times.
  ASSERT_EQ(speaker.playedSamples.size(), 1u);
  const SampleBlock& block = *speaker.playedSamples[0].block;
  EXPECT_EQ(block.sampleRate, FakeSpeechEngine::kRate);
  // The letters' silent ends are trimmed, so every gap is the same.
  const std::size_t letter = FakeSpeechEngine::kLetterSamples;
  // The sample values tell the parts apart: 20000 is the word and 10000 plus the character code is
  // a letter. A blank adds 600 silent samples between the usual gaps of 250, so B and C lie 1100
  // samples apart.
  EXPECT_EQ(runs(block), (std::vector<std::pair<int, std::size_t>>{{20000, 100},
                                                                   {0, 400},
                                                                   {10000 + 'A', letter},
                                                                   {0, 250},
                                                                   {10000 + 'B', letter},
                                                                   {0, 250 + 600 + 250},
                                                                   {10000 + 'C', letter}}));
}

TEST_F(SpeechTest, LettersAndTheWordAreSynthesisedOnceWhilePrepared) {
  speech.prepare("BOB");
  speech.say("BOB");
  speech.sayAndSpell("BOB");
  using Asked = std::vector<std::pair<std::string, SpeechUnit>>;
  // Three requests serve all three calls: the word is reused after prepare(), and the second B of
  // BOB reuses the first.
  EXPECT_EQ(
      engine.asked,
      (Asked{{"BOB", SpeechUnit::Words}, {"B", SpeechUnit::Letter}, {"O", SpeechUnit::Letter}}));
}

TEST_F(SpeechTest, NewSpeechStopsTheOldButNotMusic) {
  speech.say("CAT");
  clock.advance(50ms);
  speech.say("DOG");
  // CAT is still sounding at 50 ms, so it is cut off there and DOG starts at the same moment.
  EXPECT_EQ(speaker.silences, (std::vector<TimePoint>{at(50ms)}));
  ASSERT_EQ(speaker.playedSamples.size(), 2u);
  EXPECT_EQ(speaker.playedSamples[1].startsAt, at(50ms));

  // Music queued after the word follows it; speech behind music waits its
  // turn, and the music plays on.
  player.play("MB L4 C");
  speech.say("EMU");
  EXPECT_EQ(speaker.silences.size(), 1u);
  ASSERT_EQ(speaker.played.size(), 2u);
  // DOG runs from 50 ms to 150 ms, and the queued note begins at its end.
  EXPECT_EQ(speaker.played[0].startsAt, at(50ms + 100ms));
  ASSERT_EQ(speaker.playedSamples.size(), 3u);
  // The quarter note lasts 500 ms, so EMU starts at 650 ms. The count of silences stays at one
  // because cutting off speech here would also cut the music.
  EXPECT_EQ(speaker.playedSamples[2].startsAt, at(50ms + 100ms + 500ms));
}

TEST_F(SpeechTest, SpeechDoesNotHoldUpTheBeep) {
  speech.say("CAT");
  player.beep();
  // No wait on the clock means beep() returned without letting the word finish.
  EXPECT_TRUE(clock.waits.empty());
  EXPECT_EQ(speaker.beeps, (std::vector<TimePoint>{at(0s)}));
}

TEST_F(SpeechTest, SoundNotYetSynthesisedStartsWhenItIsReady) {
  engine.held = true;
  speech.say("CAT");
  EXPECT_TRUE(speech.waiting());
  // The engine still holds the sound, so this call must leave the utterance waiting and play
  // nothing.
  speech.deliver();
  EXPECT_TRUE(speaker.playedSamples.empty());
  clock.advance(20ms);
  engine.release();
  speech.deliver();
  EXPECT_FALSE(speech.waiting());
  ASSERT_EQ(speaker.playedSamples.size(), 1u);
  // The start is the time of delivery, 20 ms, not the time say() was called.
  EXPECT_EQ(speaker.playedSamples[0].startsAt, at(20ms));
}

// An engine whose sounds reach the program's thread only when it is asked
// for them: the word is said at once if it is there by then, and a sound
// that comes later is taken in while the utterance waits.
TEST_F(SpeechTest, SoundsHandedOverOnlyWhenCollectedAreCollectedBeforeEachLook) {
  engine.held = true;
  engine.releasedByCollect = true;
  speech.say("CAT");
  // say() itself collects from the engine before it looks for the sound, so no deliver() is
  // needed.
  EXPECT_FALSE(speech.waiting());
  ASSERT_EQ(speaker.playedSamples.size(), 1u);
  EXPECT_EQ(speaker.playedSamples[0].startsAt, at(0s));

  engine.releasedByCollect = false;
  // A full second puts the end of CAT well behind, so DOG's start depends on its delivery alone.
  clock.advance(1s);
  speech.say("DOG");
  ASSERT_TRUE(speech.waiting());
  engine.releasedByCollect = true;
  clock.advance(20ms);
  speech.deliver();
  EXPECT_FALSE(speech.waiting());
  ASSERT_EQ(speaker.playedSamples.size(), 2u);
  EXPECT_EQ(speaker.playedSamples[1].startsAt, at(1020ms));
}

TEST_F(SpeechTest, OffOrWithoutAnEngineSaysNothing) {
  // Two ways to be silent: an engine with the mode Off, and a mode asked for without an engine,
  // which must then read back as Off.
  for (SpeechEngine* engineGiven : std::vector<SpeechEngine*>{&engine, nullptr}) {
    speech.setEngine(engineGiven, engineGiven ? SpeechMode::Off : SpeechMode::Dictation);
    EXPECT_EQ(speech.mode(), SpeechMode::Off);
    speech.prepare("CAT");
    speech.say("CAT");
    speech.sayAndSpell("CAT");
  }
  // Even prepare() must not reach the engine while speech is off.
  EXPECT_TRUE(engine.asked.empty());
  EXPECT_TRUE(speaker.playedSamples.empty());
}

// Names match exactly, including case, and an unknown or empty name gives no mode instead of a
// default.
TEST(SpeechModeNamed, KnowsTheThreeModes) {
  EXPECT_EQ(speechModeNamed("off"), SpeechMode::Off);
  EXPECT_EQ(speechModeNamed("say"), SpeechMode::Say);
  EXPECT_EQ(speechModeNamed("dictation"), SpeechMode::Dictation);
  EXPECT_EQ(speechModeNamed("Say"), std::nullopt);
  EXPECT_EQ(speechModeNamed(""), std::nullopt);
}

}  // namespace
}  // namespace klovix
