/*
 * Checks when the drill speaks, what it plays and how that depends on the speech mode, using a
 * fake engine whose sample blocks have known lengths. The fixture hands over engine and mode and
 * writes a one-word list before a test queues its keys and calls runTest. Afterwards the speaker's
 * recorded blocks, the virtual clock and the bell count show what was said and when.
 */
#include <gtest/gtest.h>

#include "commands/spelltest/pause_probe.hpp"
#include "commands/spelltest/spelltest_fixture.hpp"
#include "support/fake_speech_engine.hpp"

namespace klovix {
namespace {

using testing::FakeSpeechEngine;
using testing::PauseProbe;

// Pause 43 of a run is the first flash: the 42 circles come before it.
constexpr std::size_t kFirstFlash = 43;

class SpeechDrill : public testing::SpellTest {
 protected:
  // Engine and mode have to be in place before runTest, so derived fixtures choose their mode
  // through this constructor.
  explicit SpeechDrill(SpeechMode mode = SpeechMode::Say) {
    speechEngine = &engine;
    speechMode = mode;
    writeList("WEEK1", {"CAT"});
  }

  // When the first flash begins on the virtual clock.
  TimePoint firstFlashStart() const {
    // Adds the 42 pauses before the flash, indices 0 to 41, starting from time zero. at() throws
    // if the run had fewer.
    TimePoint t{};
    for (std::size_t i = 0; i + 1 < kFirstFlash; ++i) t += display.pauses().at(i);
    return t;
  }

  std::vector<int> blockSizes() const {
    std::vector<int> sizes;
    for (const auto& played : speaker.playedSamples())
      sizes.push_back(static_cast<int>(played.block->samples.size()));
    return sizes;
  }

  FakeSpeechEngine engine;
};

// The lit pixels of text row 13 on a graphics screen.
int litPixelsOfRow13(const GraphicsScreen& screen) {
  // Text rows are 8 pixels high, so row 13 covers y = 12 * 8 = 96 to 103. The announcement's
  // circles are blanked there, which leaves the word as the only source of lit pixels.
  int lit = 0;
  for (int y = 96; y < 104; ++y) {
    for (int x = 0; x < 320; ++x) lit += screen.pixel(x, y) != 0;
  }
  return lit;
}

class SpokenFlash : public SpeechDrill, public ::testing::WithParamInterface<SpeechMode> {
 protected:
  SpokenFlash() : SpeechDrill(GetParam()) {}
};

TEST_P(SpokenFlash, TheWordIsSaidAsTheFlashStartsAndShownUnlessDictated) {
  PauseProbe probe(display);
  probe.keepGraphicsAt(kFirstFlash);
  display.type(startKeys() + "CAT\rCAT\rk");
  runTest(1.0, &probe);
  // The flash keeps its usual length in both modes; speaking the word does not stretch it.
  EXPECT_EQ(display.pauses().at(kFirstFlash - 1), testing::pauseAt33(3300));
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");

  const int lit = litPixelsOfRow13(probe.graphicsAt(kFirstFlash));
  if (GetParam() == SpeechMode::Dictation) {
    EXPECT_EQ(lit, 0);
  } else {
    EXPECT_GT(lit, 0);
  }
  ASSERT_EQ(speaker.playedSamples().size(), 2u);
  EXPECT_EQ(speaker.playedSamples()[0].startsAt, firstFlashStart());
  EXPECT_EQ(blockSizes(), (std::vector<int>{100, 100}));
}

INSTANTIATE_TEST_SUITE_P(Modes, SpokenFlash,
                         ::testing::Values(SpeechMode::Say, SpeechMode::Dictation),
                         [](const auto& info) {
                           return info.param == SpeechMode::Say ? "Say" : "Dictation";
                         });

TEST_F(SpeechDrill, WrongAnswerScreenSaysTheWordThenSpellsIt) {
  display.type(startKeys() + "X\r");
  runTest();
  EXPECT_EQ(at(13, 18, 3), "CAT");
  ASSERT_EQ(speaker.playedSamples().size(), 2u);
  // The word, the pause before the spelling, then three letters with two gaps.
  const SampleBlock& spelled = *speaker.playedSamples()[1].block;
  // That is 100 + 400 + 150 + 500 = 1150 samples in a single block.
  EXPECT_EQ(spelled.samples.size(), 100u + 400 + 3 * 50 + 2 * 250);
  int bursts = 0;
  // Counts each step from silence to sound. Starting at 500 skips the word, and sample 499 still
  // belongs to the pause, so the first letter counts too.
  for (std::size_t i = 500; i < spelled.samples.size(); ++i)
    bursts += spelled.samples[i] != 0 && spelled.samples[i - 1] == 0;
  EXPECT_EQ(bursts, 3);
}

TEST_F(SpeechDrill, F2OnTheAnswerLineSaysTheWordAgainAndKeepsTheTypedText) {
  display.type(startKeys() + "CA");
  display.typeKey(Key::extended(scan::kF2));
  display.type("T\rCAT\rk");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");
  // One block for each of the two flashes and one for F2. The record above shows that CA was still
  // on the line when T and Enter came.
  EXPECT_EQ(blockSizes(), (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(display.bells(), 0);
}

class SpeechOff : public SpeechDrill {
 protected:
  SpeechOff() : SpeechDrill(SpeechMode::Off) {}
};

TEST_F(SpeechOff, AnEngineGivenButOffSaysNothingAndF2Beeps) {
  display.type(startKeys() + "X\rk");
  // F2 reaches the answer line of the second turn, after k has left the wrong-answer screen. With
  // speech off it gives the single bell checked below and leaves the following CAT intact.
  display.typeKey(Key::extended(scan::kF2));
  display.type("CAT\rCAT\rk");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"D-\",66,1,2,3,1,\"WEEK1.FIL\"\r\n");
  EXPECT_TRUE(engine.asked.empty());
  EXPECT_TRUE(speaker.playedSamples().empty());
  EXPECT_EQ(display.bells(), 1);
}

}  // namespace
}  // namespace klovix
