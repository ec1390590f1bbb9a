/*
 * Checks when MusicPlayer schedules segments, when it blocks and what it drops. Segments reach the
 * recording speaker at once with their start times, while the fake clock moves only through a wait
 * or advance. An empty list of waits therefore proves that a call did not block. At the default
 * settings a note is a 437.5 ms tone and a 62.5 ms silence, so played[2] is the second note's
 * tone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/music.hpp"
#include "console/music_fakes.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;
using testing::at;
using testing::FakeMusicClock;
using testing::RecordingSpeaker;

class MusicPlayerTiming : public ::testing::Test {
 protected:
  RecordingSpeaker speaker;
  FakeMusicClock clock;
  MusicPlayer player{speaker, clock};
};

TEST_F(MusicPlayerTiming, BackgroundReturnsAtOnce) {
  player.play("MB a b");
  EXPECT_TRUE(clock.waits.empty());
  EXPECT_EQ(player.queuedSegments(), 4u);
  ASSERT_EQ(speaker.played.size(), 4u);
  EXPECT_EQ(speaker.played[2].startsAt, at(500ms));
}

TEST_F(MusicPlayerTiming, ForegroundReturnsWhenTheMusicHasFinished) {
  player.play("a b");
  EXPECT_EQ(clock.now(), at(1s));
  EXPECT_EQ(player.queuedSegments(), 0u);
}

TEST_F(MusicPlayerTiming, ForegroundNoteWaitsForBackgroundMusicBeforeIt) {
  player.play("MB a MF b");
  EXPECT_EQ(clock.now(), at(1s));
  EXPECT_EQ(speaker.played[2].startsAt, at(500ms));
}

TEST_F(MusicPlayerTiming, FullQueueWaitsForItsFirstSegment) {
  player.play("MB aaaaaaaaaaaaaaaaaaa");  // 19 notes, 38 segments
  EXPECT_TRUE(clock.waits.empty());
  EXPECT_EQ(player.queuedSegments(), MusicPlayer::kQueueSegments);

  // Background mode carries over, yet the queue is full, so each of the two new segments waits for
  // one to leave. The new tone still starts after all 19 earlier notes, at 19 × 0.5 s = 9.5 s.
  player.play("a");
  // Its tone waits for the first tone to end, its silence for the first silence.
  ASSERT_EQ(clock.waits.size(), 2u);
  EXPECT_EQ(clock.waits[0], at(437'500'000ns));
  EXPECT_EQ(clock.waits[1], at(500ms));
  EXPECT_EQ(speaker.played[38].startsAt, at(9500ms));
  EXPECT_EQ(player.queuedSegments(), MusicPlayer::kQueueSegments);
}

TEST_F(MusicPlayerTiming, LegatoNotesTakeOneSegmentEach) {
  player.play("MB ML " + std::string(38, 'c'));
  EXPECT_TRUE(clock.waits.empty());
  player.play("c");
  ASSERT_EQ(clock.waits.size(), 1u);
  // A legato note has no silence segment, so the first place comes free at the full 500 ms.
  EXPECT_EQ(clock.waits[0], at(500ms));
}

TEST_F(MusicPlayerTiming, MusicAfterSilenceStartsNow) {
  player.play("MB a");
  clock.advance(2s);
  player.play("b");
  EXPECT_EQ(speaker.played[2].startsAt, at(2s));
}

TEST_F(MusicPlayerTiming, MusicStillSoundingIsFollowedOn) {
  player.play("MB a");
  // The first note runs until 500 ms, later than the clock's 200 ms, so the next one starts at its
  // end.
  clock.advance(200ms);
  player.play("b");
  EXPECT_EQ(speaker.played[2].startsAt, at(500ms));
}

TEST_F(MusicPlayerTiming, BeepWaitsForBackgroundMusic) {
  player.play("MB a b");
  player.beep();
  EXPECT_EQ(speaker.beeps, std::vector<TimePoint>{at(1s)});
}

TEST_F(MusicPlayerTiming, BeepWithoutMusicSoundsAtOnce) {
  clock.advance(3s);
  player.beep();
  EXPECT_TRUE(clock.waits.empty());
  EXPECT_EQ(speaker.beeps, std::vector<TimePoint>{at(3s)});
}

TEST_F(MusicPlayerTiming, DiscardSilencesAtOnce) {
  player.play("MB aaaa");
  clock.advance(300ms);
  player.discard();
  EXPECT_EQ(speaker.silences, std::vector<TimePoint>{at(300ms)});
  EXPECT_EQ(player.queuedSegments(), 0u);

  // The dropped notes no longer hold back the next ones.
  player.play("MB a");
  // The last segment is the note's silence, 437.5 ms after its tone. Had the four dropped notes
  // still counted, the tone would start at 2 s.
  EXPECT_EQ(speaker.played.back().startsAt, at(300ms + 437'500'000ns));
}

TEST_F(MusicPlayerTiming, GoingAwaySilencesTheSpeaker) {
  RecordingSpeaker other;
  {
    MusicPlayer shortLived(other, clock);
    // Background mode lets play return with the note still sounding when the scope ends.
    shortLived.play("MB a");
  }
  EXPECT_EQ(other.silences.size(), 1u);
}

}  // namespace
}  // namespace klovix
