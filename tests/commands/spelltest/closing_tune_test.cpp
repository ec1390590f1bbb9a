#include "commands/spelltest/closing_tune.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/music.hpp"
#include "console/music_fakes.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;

// The tune an A+ earns, played from the player's defaults string by string as
// the test plays it: 49 notes and one rest of a tenth of a second, from the F
// of octave 3, ending in octave 2.
TEST(ClosingTune, PlaysFromDefaults) {
  testing::RecordingSpeaker speaker;
  testing::FakeMusicClock clock;
  MusicPlayer player{speaker, clock};
  for (const std::string_view text : kClosingTune) {
    ASSERT_NO_THROW(player.play(text)) << text;
  }

  int notes = 0;
  int rests = 0;
  for (const auto& p : speaker.played) {
    if (p.segment.frequencyHz > 0) ++notes;
    if (p.segment.duration == 100ms && p.segment.frequencyHz == 0) ++rests;
  }
  EXPECT_EQ(notes, 49);
  EXPECT_EQ(rests, 1);
  ASSERT_FALSE(speaker.played.empty());
  EXPECT_NEAR(speaker.played.front().segment.frequencyHz, 698.456463, 1e-5);
  EXPECT_EQ(player.settings().octave, 2);
}

}  // namespace
}  // namespace klovix
