/*
 * Tests when DeferredSpeaker opens its device and which calls wait for that. HeldOpening supplies
 * an opener that blocks on a promise, so a test decides when a background opening ends. Sounds
 * wait and then reach the opened speaker, or the bell callback if the setup names the terminal
 * bell for beeps, while silence neither waits nor causes an opening.
 */
#include "present/sound/deferred_speaker.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "present/headless/headless_speaker.hpp"

namespace klovix {
namespace {

// An opening that finishes only when the test lets it.
struct HeldOpening {
  std::promise<void> release;
  // Built from release, which must therefore stay declared before it.
  std::shared_future<void> released = release.get_future().share();
  // Not owned: the speaker belongs to the returned setup. Null until the opener has run, so tests
  // read it only after a call that waited for the opening.
  HeadlessSpeaker* opened = nullptr;

  std::function<SoundSetup()> opener(BeepVia beepVia) {
    // The opener keeps this pointer, so each test declares its HeldOpening before the
    // DeferredSpeaker.
    return [this, beepVia] {
      released.wait();
      auto speaker = std::make_unique<HeadlessSpeaker>();
      opened = speaker.get();
      return SoundSetup{std::move(speaker), beepVia, {}};
    };
  }
};

TEST(DeferredSpeaker, SilenceBeforeTheDeviceIsOpenDoesNotWait) {
  HeldOpening opening;
  DeferredSpeaker speaker(opening.opener(BeepVia::Speaker), DeferredSpeaker::Opening::InBackground);
  // Run on another thread, so that a silence that did wait would show as a timeout.
  auto silenced = std::async(std::launch::async, [&speaker] { speaker.silence(TimePoint{}); });
  EXPECT_EQ(silenced.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // Must be reached even when the check above fails, or the opener would stay blocked; hence
  // EXPECT and not ASSERT there.
  opening.release.set_value();
}

TEST(DeferredSpeaker, SoundWaitsForTheDeviceAndReachesIt) {
  HeldOpening opening;
  DeferredSpeaker speaker(opening.opener(BeepVia::Speaker), DeferredSpeaker::Opening::InBackground);
  opening.release.set_value();
  speaker.play({440, std::chrono::milliseconds(100)}, TimePoint{});
  speaker.beep(TimePoint{});
  speaker.silence(TimePoint{});
  ASSERT_NE(opening.opened, nullptr);
  EXPECT_EQ(opening.opened->played().size(), 1u);
  EXPECT_EQ(opening.opened->beeps(), 1);
  EXPECT_EQ(opening.opened->silences(), 1);
}

TEST(DeferredSpeaker, WithoutADeviceTheBeepRingsTheBell) {
  HeldOpening opening;
  DeferredSpeaker speaker(opening.opener(BeepVia::TerminalBell),
                          DeferredSpeaker::Opening::InBackground);
  int bells = 0;
  speaker.setBell([&bells] { ++bells; });
  opening.release.set_value();
  speaker.beep(TimePoint{});
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(opening.opened->beeps(), 0);
}

// A session that never sounds anything never opens the sound system; the
// first sound opens it, on the program's own thread.
TEST(DeferredSpeaker, OnFirstUseOpensOnlyForSound) {
  int openings = 0;
  HeadlessSpeaker* opened = nullptr;
  DeferredSpeaker speaker(
      [&] {
        ++openings;
        auto made = std::make_unique<HeadlessSpeaker>();
        opened = made.get();
        return SoundSetup{std::move(made), BeepVia::Speaker, {}};
      },
      DeferredSpeaker::Opening::OnFirstUse);
  speaker.silence(TimePoint{});
  EXPECT_EQ(openings, 0);
  speaker.beep(TimePoint{});
  speaker.play({440, std::chrono::milliseconds(100)}, TimePoint{});
  EXPECT_EQ(openings, 1);
  EXPECT_EQ(opened->beeps(), 1);
  EXPECT_EQ(opened->played().size(), 1u);
}

}  // namespace
}  // namespace klovix
