#include "present/sound/speaker_factory.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "present/sdl_sound/sdl_speaker.hpp"
#include "present/sound/wav_speaker.hpp"

namespace klovix {
namespace {

std::unique_ptr<Speaker> openSdl() { return SdlSpeaker::open(); }

class SpeakerFactory : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }
};

TEST_F(SpeakerFactory, AutoUsesSdlWhenThereIsADevice) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (const char* setting : {"", "auto"}) {
    SoundSetup setup = openSound(setting, openSdl);
    EXPECT_TRUE(dynamic_cast<SdlSpeaker*>(setup.speaker.get())) << setting;
    EXPECT_EQ(setup.beepVia, BeepVia::Speaker);
    EXPECT_EQ(setup.warning, "");
  }
}

TEST_F(SpeakerFactory, AutoWithoutDeviceIsSilentAndBeepsTheBell) {
  setenv("SDL_AUDIODRIVER", "klovix-no-such-driver", 1);
  SoundSetup setup = openSound("auto", openSdl);
  ASSERT_TRUE(setup.speaker);
  EXPECT_EQ(setup.beepVia, BeepVia::TerminalBell);
  EXPECT_EQ(setup.warning, "");
}

TEST_F(SpeakerFactory, NoneIsSilentAndBeepsTheBell) {
  SoundSetup setup = openSound("none", openSdl);
  ASSERT_TRUE(setup.speaker);
  EXPECT_FALSE(dynamic_cast<SdlSpeaker*>(setup.speaker.get()));
  EXPECT_EQ(setup.beepVia, BeepVia::TerminalBell);
}

TEST_F(SpeakerFactory, WavWritesTheNamedFile) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("klovix_factory_" + std::to_string(getpid()) + ".wav");
  SoundSetup setup = openSound("wav:" + path.string(), openSdl);
  EXPECT_TRUE(dynamic_cast<WavSpeaker*>(setup.speaker.get()));
  EXPECT_EQ(setup.beepVia, BeepVia::Speaker);
  setup.speaker.reset();
  EXPECT_EQ(std::filesystem::file_size(path), 44u);
  std::filesystem::remove(path);
}

TEST_F(SpeakerFactory, UnwritableWavFallsBackToSilenceWithAWarning) {
  SoundSetup setup = openSound("wav:/nonexistent-klovix-dir/tune.wav", openSdl);
  ASSERT_TRUE(setup.speaker);
  EXPECT_EQ(setup.beepVia, BeepVia::TerminalBell);
  EXPECT_NE(setup.warning, "");
}

TEST_F(SpeakerFactory, UnknownSettingWarnsAndActsAsAuto) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SoundSetup setup = openSound("loud", openSdl);
  EXPECT_TRUE(dynamic_cast<SdlSpeaker*>(setup.speaker.get()));
  EXPECT_NE(setup.warning, "");
}

}  // namespace
}  // namespace klovix
