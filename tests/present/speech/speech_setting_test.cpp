/*
 * Runs the speech setting from text to sound. readSpeechSetting turns raw strings and an optional
 * mode into a SpeechSetting, openSpeech turns that into a SpeechSetup with an engine or none, and
 * EspeakEngine::open is then tried directly. A bad value does not stop the program at any stage: a
 * default takes its place and a line in `problems` says so, which is why the tests compare those
 * lines word for word. Apart from the cases with speech off or an empty data directory, the tests
 * that open speech need eSpeak's voice data on the machine.
 */
#include "present/common/speech_setting.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "console/cp437.hpp"
#include "present/speech/espeak_engine.hpp"

namespace klovix {
namespace {

// One row of input and outcome: `speech`, `option`, `voice` and `rate` go in, the rest is what
// must come out. Rows are filled by position, so a new field has to go in at the same place in
// each of them.
struct SettingCase {
  // Also the last part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  const char* speech;
  // Empty means that no option was given, which differs from SpeechMode::Off: in OptionOffWins an
  // explicit Off beats "say".
  std::optional<SpeechMode> option;
  const char* voice;
  const char* rate;
  SpeechMode mode;
  std::string voiceUsed;
  int rateWpm;
  std::vector<std::string> problems;
};

// GoogleTest finds this by the namespace of its argument, so it has to stay in the same one as
// SettingCase; without it a failure would print the bytes of the struct.
void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class ReadSpeechSetting : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ReadSpeechSetting, TakesTheValuesOrTheDefaultsWithALine) {
  const SettingCase& c = GetParam();
  const SpeechSetting setting = readSpeechSetting(c.speech, c.option, c.voice, c.rate);
  EXPECT_EQ(setting.mode, c.mode);
  EXPECT_EQ(setting.voice, c.voiceUsed);
  EXPECT_EQ(setting.rateWpm, c.rateWpm);
  EXPECT_EQ(setting.problems, c.problems);
}

// Follows the refused text in the message: "451" gives "KLOVIX_SPEECH_RATE: 451 is not a whole
// number...". It is a std::string so that a literal can be joined to it with +.
const std::string kBadRate = " is not a whole number of words a minute from 80 to 450, using 140";

// Null and "" must give the same defaults. For the rate, 80 is still taken and 451 is the first
// value too high, while "150wpm" shows that a number at the front is not enough: the whole text
// must be one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSpeechSetting,
    ::testing::Values(
        SettingCase{"Unset", nullptr, {}, nullptr, nullptr, SpeechMode::Off, "en", 140, {}},
        SettingCase{"Empty", "", {}, "", "", SpeechMode::Off, "en", 140, {}},
        SettingCase{"Given", "dictation", {}, "de", "200", SpeechMode::Dictation, "de", 200, {}},
        SettingCase{"OptionWins",
                    "dictation",
                    SpeechMode::Say,
                    nullptr,
                    nullptr,
                    SpeechMode::Say,
                    "en",
                    140,
                    {}},
        SettingCase{"OptionOffWins",
                    "say",
                    SpeechMode::Off,
                    nullptr,
                    nullptr,
                    SpeechMode::Off,
                    "en",
                    140,
                    {}},
        SettingCase{"UnknownMode",
                    "loud",
                    {},
                    nullptr,
                    nullptr,
                    SpeechMode::Off,
                    "en",
                    140,
                    {"KLOVIX_SPEECH: unknown setting loud, using off"}},
        SettingCase{"RateEdges", "say", {}, nullptr, "80", SpeechMode::Say, "en", 80, {}},
        SettingCase{"RateTooHigh",
                    "say",
                    {},
                    nullptr,
                    "451",
                    SpeechMode::Say,
                    "en",
                    140,
                    {"KLOVIX_SPEECH_RATE: 451" + kBadRate}},
        SettingCase{"RateNotANumber",
                    "say",
                    {},
                    nullptr,
                    "fast",
                    SpeechMode::Say,
                    "en",
                    140,
                    {"KLOVIX_SPEECH_RATE: fast" + kBadRate}},
        SettingCase{"RateWithUnit",
                    "say",
                    {},
                    nullptr,
                    "150wpm",
                    SpeechMode::Say,
                    "en",
                    140,
                    {"KLOVIX_SPEECH_RATE: 150wpm" + kBadRate}}),
    [](const auto& info) { return std::string(info.param.name); });

// No field is set, so this also relies on a new SpeechSetting having its mode off.
TEST(OpenSpeech, OffLoadsNothing) {
  const SpeechSetup setup = openSpeech(SpeechSetting{});
  EXPECT_FALSE(setup.engine);
  EXPECT_EQ(setup.mode, SpeechMode::Off);
  EXPECT_TRUE(setup.problems.empty());
}

TEST(OpenSpeech, MissingVoiceDataTurnsSpeechOffWithOneLine) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("klovix-no-voices-" + std::to_string(getpid()));
  // The directory is there but holds no files, so the engine is pointed at a real path and has to
  // notice that the data itself is missing.
  std::filesystem::create_directories(empty / "espeak-ng-data");
  SpeechSetting setting;
  setting.mode = SpeechMode::Dictation;
  const SpeechSetup setup = openSpeech(setting, empty.string());
  std::filesystem::remove_all(empty);
  EXPECT_FALSE(setup.engine);
  EXPECT_EQ(setup.mode, SpeechMode::Off);
  EXPECT_EQ(
      setup.problems,
      (std::vector<std::string>{"speech is off: the voice data of the speech engine is missing"}));
}

// Unlike missing voice data, an unknown voice leaves the mode as it was asked for: only the voice
// is replaced, and one line tells of it.
TEST(OpenSpeech, UnknownVoiceFallsBackToEnglishWithOneLine) {
  SpeechSetting setting;
  setting.mode = SpeechMode::Say;
  setting.voice = "no-such-voice";
  const SpeechSetup setup = openSpeech(setting);
  ASSERT_TRUE(setup.engine);
  EXPECT_EQ(setup.mode, SpeechMode::Say);
  EXPECT_EQ(setup.engine->voice(), "en");
  EXPECT_EQ(setup.problems,
            (std::vector<std::string>{
                "KLOVIX_VOICE: the speech engine has no voice no-such-voice, using en"}));
}

// A voice is taken only when the engine lists it, and a variant only when
// its list of variants has it; any other name never reaches the library,
// which may fail inside on one (a long variant overran a buffer there).
TEST(EspeakEngine, TakesOnlyVoicesAndVariantsItLists) {
  // Matching is exact, so "EN-US" is refused although "en-us" is listed. A plus sign needs a voice
  // before it and just one listed variant after it, which rules out "+m3", "en+" and "en+m3+m3".
  const struct {
    std::string voice;
    bool taken;
  } cases[] = {
      {"en", true},
      {"en-us", true},
      {"EN-US", false},
      {"en+m3", true},
      {"en-us+klatt", true},
      {"en+", false},
      {"en+xyz", false},
      {"en+" + std::string(37, 'a'), false},
      {"en+" + std::string(400, 'a'), false},
      {"+m3", false},
      {"no-such-voice", false},
      {"en+m3+m3", false},
      {"../../etc/passwd", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.voice);
    std::string problem;
    const std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({c.voice, 140, {}}, problem);
    // A refused name still yields an engine, one that speaks with "en", so this holds for the rows
    // with `taken` false as well.
    ASSERT_TRUE(engine) << problem;
    EXPECT_EQ(engine->voice(), c.taken ? c.voice : "en");
  }
}

TEST(EspeakEngine, SaysWordsAndLettersAtItsOwnRateAndPace) {
  std::string problem;
  std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"en", 140, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  const auto word = engine->synthesise("ELEPHANT", SpeechUnit::Words).get();
  const auto letter = engine->synthesise("A", SpeechUnit::Letter).get();
  // A letter goes to the engine as markup, where a bare < would be taken for the start of a tag;
  // samples in the block show that it was spoken.
  const auto markup = engine->synthesise("<", SpeechUnit::Letter).get();
  EXPECT_EQ(word->sampleRate, 22050);
  // "elephant" lasts about 0.6 s at 140 words a minute; a letter less.
  EXPECT_GT(word->duration(), std::chrono::milliseconds(300));
  EXPECT_LT(word->duration(), std::chrono::seconds(2));
  EXPECT_GT(letter->duration(), std::chrono::milliseconds(100));
  EXPECT_LT(letter->duration(), word->duration());
  EXPECT_FALSE(markup->samples.empty());

  // eSpeak keeps its state once for the whole process, so the first engine has to go before the
  // next one opens. Assigning alone would open the new one first and destroy the old one after.
  // `word` is still read below, so a block must outlive its engine.
  engine.reset();
  engine = EspeakEngine::open({"en", 80, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  // Going from 140 to 80 words a minute would stretch a word by 140 / 80 = 1.75 if all of it
  // scaled; 1.5 leaves room for parts that do not. A word of 0.6 s must then last more than 0.9 s.
  EXPECT_GT(engine->synthesise("ELEPHANT", SpeechUnit::Words).get()->duration(),
            word->duration() * 3 / 2);
}

// The drill's words are in capitals, accented ones included (\x90 E acute):
// each is said as the word in small letters, not as letters to spell out,
// which takes more than twice as long. The engine varies its samples a
// little from one call to the next, so only the lengths are compared.
TEST(EspeakEngine, SaysAWordInCapitalsAsTheWordInSmallLetters) {
  std::string problem;
  std::unique_ptr<EspeakEngine> engine = EspeakEngine::open({"fr", 140, {}}, problem);
  ASSERT_TRUE(engine) << problem;
  // A hexadecimal escape runs on over every hexadecimal digit after it. It ends here because T is
  // not one; before a letter from A to F the literal would have to be split.
  for (const std::string word : {"CAF\x90", "\x90T\x90"}) {
    std::string small;
    // The cast to an unsigned byte comes first because char may be signed, which would make \x90
    // negative.
    for (const char c : word) small += static_cast<char>(cp437Small(static_cast<std::uint8_t>(c)));
    const auto capitals = engine->synthesise(word, SpeechUnit::Words).get()->duration();
    const auto smallLetters = engine->synthesise(small, SpeechUnit::Words).get()->duration();
    EXPECT_LT(capitals, smallLetters * 11 / 10) << word;
    EXPECT_GT(capitals, smallLetters * 9 / 10) << word;
  }
}

}  // namespace
}  // namespace klovix
