/*
 * Checks how music text turns into tone and silence segments, which texts are refused, and which
 * settings outlive a text. Text goes through MusicPlayer into a recording speaker, and the
 * recorded segments are compared with expected pitches and lengths. The fake clock jumps to each
 * deadline, so foreground music takes no real time. The fault table calls readMusic directly, as
 * it needs neither speaker nor clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/failure.hpp"
#include "console/music.hpp"
#include "console/music_fakes.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;
using testing::FakeMusicClock;
using testing::RecordingSpeaker;

struct Segment {
  double hz;
  std::chrono::nanoseconds duration;
};

std::vector<ToneSegment> segmentsPlayed(const RecordingSpeaker& speaker) {
  std::vector<ToneSegment> out;
  for (const auto& p : speaker.played) out.push_back(p.segment);
  return out;
}

class MusicNotation : public ::testing::Test {
 protected:
  // Returns everything recorded since the speaker was last cleared, not just the segments of this
  // text.
  std::vector<ToneSegment> play(std::string_view text) {
    player.play(text);
    return segmentsPlayed(speaker);
  }

  // The player is built from the speaker and the clock, so it is declared last: it is then
  // destroyed first, and its destructor still silences a living speaker.
  RecordingSpeaker speaker;
  FakeMusicClock clock;
  MusicPlayer player{speaker, clock};
};

struct NotationCase {
  const char* text;
  std::vector<Segment> expected;
};

// Frequencies: equal temperament with the A of octave 2 at 440 Hz.
const NotationCase kNotationCases[] = {
    {"a", {{1760, 437'500'000ns}, {0, 62'500'000ns}}},  // quarter at tempo 120 = 0.5 s, 7/8 sound
    {"MS a", {{1760, 375ms}, {0, 125ms}}},
    {"ML a", {{1760, 500ms}}},
    {"ML a.", {{1760, 750ms}}},
    {"ML a..", {{1760, 875ms}}},
    {"a.", {{1760, 656'250'000ns}, {0, 93'750'000ns}}},
    {"ML a8 a", {{1760, 250ms}, {1760, 500ms}}},  // a note's own length is for that note only
    {"ML L6 f", {{1396.912926, 333'333'333ns}}},
    {"ML c b", {{1046.502261, 500ms}, {1975.533205, 500ms}}},
    {"ML a+ a# b- g-",
     {{1864.655046, 500ms}, {1864.655046, 500ms}, {1864.655046, 500ms}, {1479.977691, 500ms}}},
    {"ML c+ d-", {{1108.730524, 500ms}, {1108.730524, 500ms}}},
    {"ML O0 c O6 b", {{65.406391, 500ms}, {7902.132820, 500ms}}},
    {"ML O2 a > a < < a", {{440, 500ms}, {880, 500ms}, {220, 500ms}}},
    {"ML O0 < c", {{65.406391, 500ms}}},
    {"ML O6 > b", {{7902.132820, 500ms}}},
    {"ML N1 N34 N84", {{65.406391, 500ms}, {440, 500ms}, {7902.132820, 500ms}}},
    {"N37 a",
     {{523.251131, 437'500'000ns},
      {0, 62'500'000ns},  // N leaves the octave alone
      {1760, 437'500'000ns},
      {0, 62'500'000ns}}},
    {"L8 N0", {{0, 250ms}}},  // a pause of the current length takes one segment
    {"P20", {{0, 100ms}}},
    {"P4.", {{0, 750ms}}},
    {"p20a+", {{0, 100ms}, {1864.655046, 437'500'000ns}, {0, 62'500'000ns}}},
    {"T240 ML a", {{1760, 250ms}}},
    {"T32 ML L1 a", {{1760, 7500ms}}},
    {"T255 ML L64 a", {{1760, 14'705'882ns}}},
    {"m l  A 8", {{1760, 250ms}}},  // blanks anywhere, any case
    {"MF MB MN", {}},
    {"", {}},
};

// Expected lengths follow from a whole note of 240/T seconds: T255 L64 gives 240/255/64 s, or
// 14,705,882 ns. Dots add a half, then a quarter, so "a.." lasts 875 ms at the default tempo.
// Numbered notes count semitones from N1, the c of octave 0, which makes N34 the 440 Hz a of
// octave 2. Each case has its own player, so no setting leaks into the next.
TEST(MusicNotationTable, TextGivesSegments) {
  for (const NotationCase& c : kNotationCases) {
    SCOPED_TRACE(c.text);
    RecordingSpeaker speaker;
    FakeMusicClock clock;
    MusicPlayer player(speaker, clock);
    player.play(c.text);
    const std::vector<ToneSegment> got = segmentsPlayed(speaker);
    // Stops the whole test on a wrong count, because the loop below indexes both lists together.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(got[i].frequencyHz, c.expected[i].hz, 1e-5);
      EXPECT_NEAR(static_cast<double>(got[i].duration.count()),
                  static_cast<double>(c.expected[i].duration.count()), 1);
    }
  }
}

// The numbers sit just outside the accepted ranges: lengths 1 to 64, octaves 0 to 6, tempos 32 to
// 255, notes up to N84. B+, E#, C- and F- fail because no black key lies there.
TEST(MusicNotationTable, FaultsAreIllegalFunctionCall) {
  const char* const bad[] = {
      "H",    "X", "+",  ".",   ",", "L4.", "a0", "a65", "L",  "L0", "L65", "O",  "O7", "T31",
      "T256", "P", "P0", "P65", "N", "N85", "M",  "MX",  "B+", "b#", "E#",  "C-", "F-", "a+#",
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    try {
      MusicSettings settings;
      readMusic(text, settings, [](const MusicSound&) {});
      ADD_FAILURE() << "no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, ErrorCode::IllegalFunctionCall);
    }
  }
}

TEST_F(MusicNotation, FaultPartWayKeepsWhatCameBefore) {
  EXPECT_THROW(player.play("MB L8 a b X c"), Failure);
  // The empty text adds no segments; it only fetches what was recorded before the X threw.
  EXPECT_EQ(play("").size(), 4u);  // a and b, each tone and silence
  EXPECT_EQ(player.settings().length, 8);
  EXPECT_EQ(player.settings().mode, PlayMode::Background);
}

TEST_F(MusicNotation, SettingsCarryOverToTheNextText) {
  player.play("L6 ML f");
  speaker.played.clear();
  const std::vector<ToneSegment> got = play("g");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NEAR(got[0].frequencyHz, 1567.981744, 1e-5);
  EXPECT_EQ(got[0].duration, 333'333'333ns);
}

TEST_F(MusicNotation, DiscardRestoresDefaults) {
  player.play("T200 L2 O1 MS MB");
  player.discard();
  EXPECT_EQ(player.settings(), MusicSettings{});
  const std::vector<ToneSegment> got = play("a");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (ToneSegment{1760, 437'500'000ns}));
  // The earlier text held no notes, so the clock was still at its start. Reaching 500 ms shows
  // that play waited for the note, which background mode would not do.
  EXPECT_EQ(clock.now(), testing::at(500ms));  // foreground again
}

}  // namespace
}  // namespace klovix
