/*
 * Plays tones, samples and beeps into a WavSpeaker, then closes it and checks the file it wrote.
 * Times are counted from a fixed zero and passed in, so no test waits for sound to play. Expected
 * sizes follow from 44100 samples a second, 4410 for each 100 ms. The music player test feeds the
 * same speaker through a clock that jumps to its deadlines.
 */
#include "present/sound/wav_speaker.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "console/music.hpp"
#include "present/audio/square_wave.hpp"
#include "present/sound/wav_file.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;
using testing::signChanges;
using testing::WavFile;

TimePoint at(std::chrono::nanoseconds sinceStart) { return TimePoint{} + sinceStart; }

class WavSpeakerFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id and test name together keep tests that run side by side from sharing a file.
    path = (std::filesystem::temp_directory_path() /
            ("klovix_" + std::to_string(getpid()) + "_" + info->name() + ".wav"))
               .string();
    speaker = WavSpeaker::create(path);
    ASSERT_TRUE(speaker);
  }
  void TearDown() override { std::filesystem::remove(path); }

  // Destroys the speaker first, so that the file is complete when it is read. The speaker is null
  // afterwards, so a test calls this once, after its last sound.
  WavFile close() {
    speaker.reset();
    return WavFile::read(path);
  }

  std::string path;
  std::unique_ptr<WavSpeaker> speaker;
};

TEST_F(WavSpeakerFile, HeaderDescribesTheSamples) {
  speaker->play({1000, 100ms}, at(0ms));
  speaker->play({0, 50ms}, at(100ms));
  const WavFile wav = close();

  // 100 ms of tone and 50 ms of silence, at two bytes a sample, make 13230 bytes.
  const std::uint32_t dataBytes = (4410 + 2205) * 2;
  ASSERT_EQ(wav.bytes.size(), 44 + dataBytes);
  EXPECT_EQ(wav.tag(0), "RIFF");
  // The RIFF size leaves out its own tag and length, 8 of the 44 header bytes.
  EXPECT_EQ(wav.u32(4), 36 + dataBytes);
  EXPECT_EQ(wav.tag(8), "WAVE");
  EXPECT_EQ(wav.tag(12), "fmt ");
  EXPECT_EQ(wav.u32(16), 16u);
  EXPECT_EQ(wav.u16(20), 1);  // PCM
  EXPECT_EQ(wav.u16(22), 1);  // mono
  EXPECT_EQ(wav.u32(24), 44100u);
  EXPECT_EQ(wav.u32(28), 88200u);
  EXPECT_EQ(wav.u16(32), 2);
  EXPECT_EQ(wav.u16(34), 16);
  EXPECT_EQ(wav.tag(36), "data");
  EXPECT_EQ(wav.u32(40), dataBytes);

  const std::vector<std::int16_t> s = wav.samples();
  // The tone covers samples 0 to 4409, and the silence starts exactly at 4410.
  EXPECT_NE(s[4409], 0);
  EXPECT_EQ(s[4410], 0);
  EXPECT_EQ(s.back(), 0);
}

TEST_F(WavSpeakerFile, SquareWaveHasTheSegmentsFrequency) {
  const double frequencies[] = {65.406391, 441, 1000, 1760, 7902.13282};
  TimePoint t = at(0ms);
  for (double hz : frequencies) {
    speaker->play({hz, 1s}, t);
    t += 1s;
  }
  const std::vector<std::int16_t> s = close().samples();
  ASSERT_EQ(s.size(), 5u * 44100);
  for (std::size_t i = 0; i < std::size(frequencies); ++i) {
    SCOPED_TRACE(frequencies[i]);
    // A square wave changes sign twice a period, so 441 Hz gives about 882 changes in its second.
    // The tolerance covers part periods at the ends: 65.406391 Hz would need 130.8 changes.
    EXPECT_NEAR(signChanges(s, i * 44100, (i + 1) * 44100), 2 * frequencies[i], 1.5);
  }
}

TEST_F(WavSpeakerFile, ShortSegmentsDoNotDrift) {
  // T255 L64: 648.53 samples each; rounding each down would lose 3 samples.
  for (int i = 0; i < 7; ++i) speaker->play({1000, 14'705'882ns}, at(i * 14'705'882ns));
  // The seven segments end at 102,941,174 ns, or 4539.7 samples, of which 4539 are whole; 7 x 648
  // would give only 4536.
  EXPECT_EQ(close().samples().size(), 4539u);
}

TEST_F(WavSpeakerFile, QuietTimeBetweenMusicIsLeftOut) {
  speaker->play({1000, 100ms}, at(0ms));
  speaker->play({1000, 100ms}, at(5s));
  // Two tones of 4410 samples; the 4.9 s between them add nothing.
  EXPECT_EQ(close().samples().size(), 8820u);
}

TEST_F(WavSpeakerFile, SilenceCutsTheMusicWhereItStands) {
  speaker->play({1000, 1s}, at(0ms));
  speaker->play({0, 200ms}, at(1s));
  speaker->play({1000, 1s}, at(1200ms));
  // All three segments, 2.2 s in total, have been handed over by now. The cut keeps the first 300
  // ms, 13230 samples, and drops the rest, including the later tone.
  speaker->silence(at(300ms));
  speaker->play({500, 100ms}, at(2s));
  EXPECT_EQ(close().samples().size(), 13230u + 4410);
}

TEST_F(WavSpeakerFile, BeepIsRecorded) {
  speaker->beep(at(0ms));
  const std::vector<std::int16_t> s = close().samples();
  ASSERT_EQ(s.size(), 11025u);  // 800 Hz for a quarter of a second
  EXPECT_NEAR(signChanges(s, 0, s.size()), 400, 1.5);
}

// Jumps to each deadline the player waits for, as the headless clock does.
class SteppingClock : public MusicClock {
 public:
  TimePoint now() override { return now_; }
  // The larger of the two times is kept, so a deadline already past does not turn the clock back.
  void waitUntil(TimePoint deadline) override { now_ = std::max(now_, deadline); }

 private:
  TimePoint now_{};
};

TEST_F(WavSpeakerFile, BackgroundTuneIsRecordedWithoutGaps) {
  SteppingClock clock;
  {
    // The player uses the speaker, so the block ends its life before close() destroys the speaker.
    MusicPlayer player(*speaker, clock);
    // 40 notes of a third of a second: more than the queue holds.
    player.play("MB L6 MN " + std::string(40, 'c'));
    player.waitUntilFinished();
  }
  // 40 x 14700 samples, tone and silence of every note, less the nanoseconds
  // that a third of a second loses.
  EXPECT_NEAR(static_cast<double>(close().samples().size()), 588000, 1);
}

// 100 ms of one level at half the file's rate.
std::shared_ptr<const SampleBlock> speechBlock() {
  // 2205 samples at 22050 a second last 100 ms, and so fill 4410 samples of the file.
  auto block = std::make_shared<SampleBlock>();
  block->sampleRate = 22050;
  block->samples.assign(2205, 1234);
  return block;
}

// Runs of equal samples: (value, length).
std::vector<std::pair<int, std::size_t>> runsOf(const std::vector<std::int16_t>& samples) {
  std::vector<std::pair<int, std::size_t>> out;
  for (const std::int16_t s : samples) {
    // A new run starts at length 0 and the next line counts its first sample: 0, 0, 5 gives (0, 2)
    // and (5, 1).
    if (out.empty() || out.back().first != s) out.emplace_back(s, 0);
    ++out.back().second;
  }
  return out;
}

TEST_F(WavSpeakerFile, SamplesGoInOrderWithTheTonesAndAreCutBySilence) {
  speaker->play({0, 100ms}, at(0ms));
  speaker->playSamples(speechBlock(), at(100ms));
  speaker->silence(at(150ms));
  using Runs = std::vector<std::pair<int, std::size_t>>;
  // Uncut, the speech would last until 200 ms; the silence at 150 ms leaves half of its 4410
  // samples.
  EXPECT_EQ(runsOf(close().samples()), (Runs{{0, 4410}, {1234, 2205}}));
}

TEST_F(WavSpeakerFile, BeepDuringSpeechFollowsTheWholeSpeech) {
  speaker->playSamples(speechBlock(), at(0ms));
  // Falls in the middle of the speech, yet the beep's 11025 samples come after all 4410 of the
  // speech instead of replacing its second half.
  speaker->beep(at(50ms));
  const std::vector<std::int16_t> s = close().samples();
  ASSERT_EQ(s.size(), 4410u + 11025);
  EXPECT_EQ(runsOf({s.begin(), s.begin() + 4410}).size(), 1u);
  EXPECT_EQ(s[0], 1234);
  EXPECT_EQ(std::abs(s[4410]), SquareWave::kAmplitude);
}

TEST(WavSpeaker, UnwritablePathGivesNoSpeaker) {
  EXPECT_FALSE(WavSpeaker::create("/nonexistent-klovix-dir/tune.wav"));
}

}  // namespace
}  // namespace klovix
