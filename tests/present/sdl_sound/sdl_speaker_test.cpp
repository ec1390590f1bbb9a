#include "present/sdl_sound/sdl_speaker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "present/sound/wav_file.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;

// SDL reads its audio driver from the environment when audio starts, so each
// test picks one that needs no hardware.
class SdlSpeakerDriver : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
  }
};

TEST_F(SdlSpeakerDriver, AbsentDriverGivesNoSpeaker) {
  setenv("SDL_AUDIODRIVER", "klovix-no-such-driver", 1);
  EXPECT_FALSE(SdlSpeaker::open());
}

TEST_F(SdlSpeakerDriver, PlaysSilencesAndBeepsOnTheDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<SdlSpeaker> speaker = SdlSpeaker::open();
  ASSERT_TRUE(speaker);
  const TimePoint now = MonoClock::now();
  speaker->play({1760, 50ms}, now);
  speaker->play({0, 10ms}, now + 50ms);
  speaker->beep(now);
  std::this_thread::sleep_for(30ms);
  speaker->silence(MonoClock::now());
  speaker.reset();
  // Audio can start again after a close, as it does for the next test run.
  EXPECT_TRUE(SdlSpeaker::open());
}

// A silent device is closed, so that its audio thread stops waking the
// program, and the next sound opens it again.
TEST_F(SdlSpeakerDriver, SilentDeviceClosesAndSoundReopensIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<SdlSpeaker> speaker = SdlSpeaker::open();
  ASSERT_TRUE(speaker);
  const auto closes = [&speaker] {
    const auto giveUp = MonoClock::now() + SdlSpeaker::kIdleClose + 5s;
    while (speaker->deviceOpen() && MonoClock::now() < giveUp) std::this_thread::sleep_for(20ms);
    return !speaker->deviceOpen();
  };
  EXPECT_TRUE(closes());
  speaker->beep(MonoClock::now());
  EXPECT_TRUE(speaker->deviceOpen());
  EXPECT_TRUE(closes());
  speaker->play({440, 20ms}, MonoClock::now());
  EXPECT_TRUE(speaker->deviceOpen());
}

// What the disk driver writes while `play` has the speaker sound: at least
// `enoughBytes` of it, the driver writing in real time through a stdio buffer.
std::vector<std::int16_t> recordOnDisk(const std::function<void(SdlSpeaker&)>& play,
                                       std::uintmax_t enoughBytes) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("klovix_sdl_disk_" + std::to_string(getpid()) + ".raw"))
                               .string();
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  std::unique_ptr<SdlSpeaker> speaker = SdlSpeaker::open();
  if (!speaker) return {};
  play(*speaker);
  const auto giveUp = MonoClock::now() + 5s;
  std::error_code ignored;
  while (std::filesystem::file_size(path, ignored) < enoughBytes && MonoClock::now() < giveUp &&
         !ignored) {
    std::this_thread::sleep_for(20ms);
  }
  speaker.reset();

  testing::WavFile raw = testing::WavFile::read(path);
  std::filesystem::remove(path);
  raw.bytes.insert(raw.bytes.begin(), 44, 0);  // samples() skips a header
  return raw.samples();
}

TEST_F(SdlSpeakerDriver, DiskDriverRecordsTheSquareWave) {
  // 300 ms of sound, so the tone has surely been fed.
  const std::vector<std::int16_t> s = recordOnDisk(
      [](SdlSpeaker& speaker) {
        speaker.play({1000, 200ms}, MonoClock::now());
      },
      13230 * 2);
  std::size_t toneSamples = 0;
  for (std::int16_t v : s) toneSamples += v != 0;
  EXPECT_EQ(toneSamples, 8820u);
  EXPECT_NEAR(testing::signChanges(s, 0, s.size()), 400, 1.5);
}

TEST_F(SdlSpeakerDriver, DiskDriverRecordsSamplesInOrderWithTheTones) {
  // 100 ms of a level at half the device's rate, then a tone of 100 ms.
  auto block = std::make_shared<SampleBlock>();
  block->sampleRate = 22050;
  block->samples.assign(2205, 1234);
  const std::vector<std::int16_t> s = recordOnDisk(
      [&block](SdlSpeaker& speaker) {
        const TimePoint now = MonoClock::now();
        speaker.playSamples(block, now);
        speaker.play({1000, 100ms}, now + 100ms);
      },
      13230 * 2);
  std::size_t first = 0;
  while (first < s.size() && s[first] == 0) ++first;
  ASSERT_LT(first + 4410, s.size());
  for (std::size_t i = first; i < first + 4410; ++i) ASSERT_EQ(s[i], 1234) << i - first;
  EXPECT_EQ(std::abs(s[first + 4410]), SquareWave::kAmplitude);
}

}  // namespace
}  // namespace klovix
