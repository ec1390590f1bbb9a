#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <thread>

#include "commands/spelltest/spelltest_fixture.hpp"
#include "present/audio/resample.hpp"
#include "present/audio/square_wave.hpp"
#include "present/sound/wav_file.hpp"
#include "present/sound/wav_speaker.hpp"
#include "present/speech/espeak_engine.hpp"

namespace klovix {
namespace {

// The headless backend on the real monotonic clock: pauses are slept, so
// the speech engine's thread works against the same time as the program.
// Keeps the start of every pause of half a second or more and the graphics
// screen it showed.
class RealTimeDisplay : public Display {
 public:
  // `soundEnds` tells when the last sound queued so far ends.
  RealTimeDisplay(HeadlessDisplay& inner, std::function<TimePoint()> soundEnds)
      : inner_(inner), soundEnds_(std::move(soundEnds)) {}

  struct LongPause {
    TimePoint deadline;
    std::chrono::nanoseconds left;  // from when the wait began
    std::optional<GraphicsScreen> graphics;
  };
  std::vector<LongPause> longPauses;

  void present(const Frame& frame) override {
    last_ = frame;
    inner_.present(frame);
  }
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override {
    if (!deadline) {
      // The student takes a while over the last key, until what is being
      // said has ended.
      if (inner_.keysLeft() == 0) std::this_thread::sleep_until(soundEnds_());
      return inner_.waitInput(std::nullopt, keys);
    }
    const TimePoint start = now();
    if (*deadline - start >= std::chrono::milliseconds(500)) {
      longPauses.push_back({*deadline, *deadline - start, std::nullopt});
      if (last_.graphics) longPauses.back().graphics = *last_.graphics;
    }
    std::this_thread::sleep_until(*deadline);
    return inner_.waitInput(inner_.now(), keys);
  }
  TimePoint now() override { return MonoClock::now(); }
  void bell() override { inner_.bell(); }

 private:
  HeadlessDisplay& inner_;
  std::function<TimePoint()> soundEnds_;
  Frame last_;
};

// Records when each block of speech starts and passes everything on.
class TeeSpeaker : public Speaker {
 public:
  explicit TeeSpeaker(Speaker& out) : out_(out) {}
  std::vector<TimePoint> speechStarts;
  std::vector<std::size_t> speechSamples;  // of each block, as the WAV file holds it
  TimePoint speechEnds{};

  void play(const ToneSegment& segment, TimePoint startsAt) override {
    out_.play(segment, startsAt);
  }
  void playSamples(std::shared_ptr<const SampleBlock> block, TimePoint startsAt) override {
    speechStarts.push_back(startsAt);
    speechEnds = std::max(speechEnds, startsAt + block->duration());
    speechSamples.push_back(resampled(*block, WavSpeaker::kSampleRate)->size());
    out_.playSamples(std::move(block), startsAt);
  }
  void silence(TimePoint now) override { out_.silence(now); }
  void beep(TimePoint now) override { out_.beep(now); }

 private:
  Speaker& out_;
};

using Spectra = std::vector<std::vector<double>>;

// The short-time spectrum of `samples` from `from` on, `count` samples:
// for every 20 ms frame, the magnitudes at frequencies from 200 Hz to 5 kHz,
// a quarter apart. Speech synthesis varies its voice's fine detail from one
// synthesis to the next, so words are compared by their spectra.
Spectra spectra(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count) {
  constexpr int kRate = WavSpeaker::kSampleRate;
  constexpr std::size_t kFrame = kRate / 50;
  const double pi = std::acos(-1.0);
  Spectra out;
  for (std::size_t at = from; at + kFrame <= from + count && at + kFrame <= samples.size();
       at += kFrame) {
    std::vector<double> frame;
    for (double hz = 200; hz < 5000; hz *= 1.25) {
      double re = 0, im = 0;
      for (std::size_t k = 0; k < kFrame; ++k) {
        const double window = 0.5 - 0.5 * std::cos(2 * pi * static_cast<double>(k) / kFrame);
        const double phase = 2 * pi * hz * static_cast<double>(k) / kRate;
        re += window * samples[at + k] * std::cos(phase);
        im += window * samples[at + k] * std::sin(phase);
      }
      frame.push_back(std::hypot(re, im));
    }
    out.push_back(std::move(frame));
  }
  return out;
}

// The largest normalised cross-correlation of two spectra over shifts of up
// to three frames either way.
double crossCorrelation(const Spectra& heard, const Spectra& expected) {
  double best = 0;
  for (long shift = -3; shift <= 3; ++shift) {
    double sum = 0, heardEnergy = 0, expectedEnergy = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const long j = static_cast<long>(i) + shift;
      const bool inside = j >= 0 && j < static_cast<long>(heard.size());
      for (std::size_t band = 0; band < expected[i].size(); ++band) {
        const double h = inside ? heard[static_cast<std::size_t>(j)][band] : 0.0;
        sum += h * expected[i][band];
        heardEnergy += h * h;
        expectedEnergy += expected[i][band] * expected[i][band];
      }
    }
    if (heardEnergy > 0 && expectedEnergy > 0)
      best = std::max(best, sum / std::sqrt(heardEnergy * expectedEnergy));
  }
  return best;
}

// Bursts of sound in [from, end) separated by at least `quiet` of silence.
int bursts(const std::vector<std::int16_t>& s, std::size_t from, std::chrono::milliseconds quiet) {
  const auto quietSamples =
      static_cast<std::size_t>(quiet.count() * WavSpeaker::kSampleRate / 1000);
  int count = 0;
  std::size_t silentRun = quietSamples;
  for (std::size_t i = from; i < s.size(); ++i) {
    if (std::abs(s[i]) < 300) {
      ++silentRun;
      continue;
    }
    if (silentRun >= quietSamples) ++count;
    silentRun = 0;
  }
  return count;
}

class SpokenTestWav : public testing::SpellTest, public ::testing::WithParamInterface<SpeechMode> {
 protected:
  SpokenTestWav() {
    path = (std::filesystem::temp_directory_path() /
            ("klovix-speech-" + std::to_string(getpid()) + ".wav"))
               .string();
  }
  ~SpokenTestWav() override { std::filesystem::remove(path); }

  std::string path;
};

// A one-word test at the real pace of 33 MHz, answered wrongly once: the
// word is heard from the flash on, then said and spelled on the
// wrong-answer screen, all of it in the WAV file.
TEST_P(SpokenTestWav, HoldsTheWordFromTheFlashThenItsSpelling) {
  std::string problem;
  const std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"en", 140, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  std::unique_ptr<WavSpeaker> wav = WavSpeaker::create(path);
  ASSERT_TRUE(wav);
  TeeSpeaker tee(*wav);
  RealTimeDisplay realTime(display, [&tee] { return tee.speechEnds; });
  soundOut = &tee;
  speechEngine = engine.get();
  speechMode = GetParam();
  writeList("WEEK1", {"CAT"});
  display.type(startKeys() + "X\r");
  runTest(1.0, &realTime);
  wav.reset();

  // The first long pause is the flash: one second at 33 MHz, which starts
  // where the last circle's pause ended.
  ASSERT_FALSE(realTime.longPauses.empty());
  const RealTimeDisplay::LongPause& flash = realTime.longPauses.front();
  EXPECT_LE(flash.left, testing::pauseAt33(3300));
  const TimePoint flashStart = flash.deadline - testing::pauseAt33(3300);
  ASSERT_TRUE(flash.graphics);
  int lit = 0;
  for (int y = 96; y < 104; ++y) {
    for (int x = 0; x < 320; ++x) lit += flash.graphics->pixel(x, y) != 0;
  }
  EXPECT_EQ(lit > 0, GetParam() == SpeechMode::Say);
  ASSERT_EQ(tee.speechStarts.size(), 2u);
  // The word is said during the flash (how close to its start is the
  // sessions' bench's figure).
  EXPECT_GE(tee.speechStarts[0], flashStart);
  EXPECT_LT(tee.speechStarts[0], flash.deadline);

  const std::vector<std::int16_t> heard = testing::WavFile::read(path).samples();
  const auto ownSpectra = [&](const char* word, std::size_t& size) {
    const auto own =
        resampled(*engine->synthesise(word, SpeechUnit::Words).get(), WavSpeaker::kSampleRate);
    size = own->size();
    return spectra(*own, 0, own->size());
  };
  std::size_t ownSize = 0, otherSize = 0;
  const Spectra cat = ownSpectra("CAT", ownSize);
  const Spectra dog = ownSpectra("DOG", otherSize);
  // The file holds the word said at the flash, then the wrong-answer
  // screen's block: the same word again, the pause, the letters.
  const std::size_t word = tee.speechSamples[0];
  ASSERT_EQ(heard.size(), word + tee.speechSamples[1]);
  // Two syntheses of one word correlate at about 0.99, "CAT" and "HAT" at
  // 0.91, "CAT" and "DOG" at 0.8.
  EXPECT_GT(crossCorrelation(spectra(heard, 0, word), cat), 0.95);
  EXPECT_LT(crossCorrelation(spectra(heard, 0, word), dog), 0.9);
  EXPECT_GT(crossCorrelation(spectra(heard, word, word), cat), 0.95);
  EXPECT_EQ(bursts(heard, 2 * word, std::chrono::milliseconds(150)), 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, SpokenTestWav,
                         ::testing::Values(SpeechMode::Say, SpeechMode::Dictation),
                         [](const auto& info) {
                           return info.param == SpeechMode::Say ? "Say" : "Dictation";
                         });

// One whole test answered right twice, its sound written to a WAV file,
// with speech off and `engine` given (or none).
class UnspokenRun : public testing::SpellTest {
 public:
  std::string record(SpeechEngine* engine) {
    const std::string path = (dir_ / "sound.wav").string();
    {
      std::unique_ptr<WavSpeaker> wav = WavSpeaker::create(path);
      soundOut = wav.get();
      speechEngine = engine;
      speechMode = SpeechMode::Off;
      writeList("WEEK1", {"CAT"});
      display.type(startKeys() + "CAT\rCAT\rk");
      runTest(1.0);
    }
    return readFile("sound.wav");
  }

 private:
  void TestBody() override {}
};

// With speech off the sound file is what it always was: the square wave of
// the closing tune, byte for byte the same as without any engine.
TEST(UnspokenTestWav, HoldsOnlyTheTune) {
  std::string problem;
  const std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"en", 140, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  const std::string withEngine = UnspokenRun().record(engine.get());
  EXPECT_EQ(withEngine, UnspokenRun().record(nullptr));
  ASSERT_GT(withEngine.size(), 44u + 44100);
  for (std::size_t i = 44; i + 1 < withEngine.size(); i += 2) {
    const auto sample =
        static_cast<std::int16_t>(static_cast<unsigned char>(withEngine[i]) |
                                  static_cast<unsigned char>(withEngine[i + 1]) << 8);
    ASSERT_TRUE(sample == 0 || std::abs(sample) == SquareWave::kAmplitude) << "byte " << i;
  }
}

}  // namespace
}  // namespace klovix
