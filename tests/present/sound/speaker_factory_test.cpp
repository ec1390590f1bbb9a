/*
 * Checks how openSound turns a setting into a speaker and a route for the beep. SDL_AUDIODRIVER
 * plays the part of a present or absent device. Without a usable device or file the setup still
 * holds a speaker, but beeps go to the terminal bell; a missing device adds no warning, an
 * unwritable WAV file adds one.
 */
#include "present/sound/speaker_factory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "present/sdl_sound/sdl_speaker.hpp"
#include "present/sound/wav_speaker.hpp"

namespace klovix {
namespace {

// Converts the result to a pointer to the base class, the type that SoundSetup holds.
std::unique_ptr<Speaker> openSdl() { return SdlSpeaker::open(); }

using Kind = SoundSetting::Kind;

class SpeakerFactory : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a driver chosen here would carry over into
  // later tests.
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

  SoundSetup open(const SoundSetting& setting) { return openSound(setting, openSdl, warnings_); }

  std::vector<std::string> warnings_;
};

TEST_F(SpeakerFactory, AutoUsesSdlWhenThereIsADevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SoundSetup setup = open({});
  EXPECT_TRUE(dynamic_cast<SdlSpeaker*>(setup.speaker.get()));
  EXPECT_EQ(setup.beepVia, BeepVia::Speaker);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SpeakerFactory, AutoWithoutDeviceIsSilentAndBeepsTheBell) {
  setenv("SDL_AUDIODRIVER", "klovix-no-such-driver", 1);
  SoundSetup setup = open({});
  ASSERT_TRUE(setup.speaker);
  EXPECT_EQ(setup.beepVia, BeepVia::TerminalBell);
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(SpeakerFactory, NoneIsSilentAndBeepsTheBell) {
  SoundSetup setup = open({Kind::None, {}});
  ASSERT_TRUE(setup.speaker);
  EXPECT_FALSE(dynamic_cast<SdlSpeaker*>(setup.speaker.get()));
  EXPECT_EQ(setup.beepVia, BeepVia::TerminalBell);
}

TEST_F(SpeakerFactory, WavWritesTheNamedFile) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("klovix_factory_" + std::to_string(getpid()) + ".wav");
  SoundSetup setup = open({Kind::Wav, path.string()});
  EXPECT_TRUE(dynamic_cast<WavSpeaker*>(setup.speaker.get()));
  EXPECT_EQ(setup.beepVia, BeepVia::Speaker);
  // The speaker goes first, so that the file is finished before its size is read.
  setup.speaker.reset();
  // Nothing was played, which leaves the header alone: 12 bytes of RIFF, 24 of format and 8 to
  // open the data.
  EXPECT_EQ(std::filesystem::file_size(path), 44u);
  std::filesystem::remove(path);
}

TEST_F(SpeakerFactory, UnwritableWavFallsBackToSilenceWithAWarning) {
  SoundSetup setup = open({Kind::Wav, "/nonexistent-klovix-dir/tune.wav"});
  ASSERT_TRUE(setup.speaker);
  EXPECT_EQ(setup.beepVia, BeepVia::TerminalBell);
  EXPECT_EQ(warnings_,
            std::vector<std::string>{
                "KLOVIX_SOUND: cannot write the sound file /nonexistent-klovix-dir/tune.wav"});
}

}  // namespace
}  // namespace klovix
