/*
 * Checks how the command line and the environment variables become one Settings value, and which
 * warning lines come with it. Most cases are rows of a table: environmentOf() turns a map into the
 * environment, readSettings() reads it together with the arguments, and describe() reduces the
 * result to the few words that differ from the defaults. An empty description therefore means that
 * every setting describe() looks at kept its default. Plain tests at the end cover the time scale,
 * the Warnings collector, the speech mode that is finally in force, and the help and version
 * texts.
 */
#include "startup/settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace klovix {
namespace {

using Variables = std::map<std::string, std::string, std::less<>>;

// The returned function holds its own copy of the map, so a caller may pass a temporary, as the
// time scale test does. A variable that is in the map with an empty value is returned as an empty
// string, and only a missing one gives nullopt. Cases such as SessionVariablesEmpty depend on that
// difference.
Environment environmentOf(const Variables& variables) {
  return [variables](std::string_view name) -> std::optional<std::string> {
    // The map is declared with std::less<>, which lets find() take the string_view as it is. With
    // the default comparison a std::string would have to be built first.
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

// The settings that differ from the defaults, in a few words, so that a case
// names what it expects and any other change shows as well.
std::string describe(const Settings& settings) {
  // Taken from a fresh Settings rather than written out here, so a changed default moves the
  // expected descriptions: a case that names the new default would then have to expect an empty
  // text.
  const Settings defaults;
  std::vector<std::string> parts;
  switch (settings.action) {
    case StartAction::Run: break;
    case StartAction::ShowHelp: parts.emplace_back("help"); break;
    case StartAction::ShowVersion: parts.emplace_back("version"); break;
    case StartAction::BadOption: parts.emplace_back("bad option"); break;
  }
  // The presentation and what happens when the window fails are compared as one value.
  // KLOVIX_DISPLAY=window gives "window or end", because the failure is to be reported, while a
  // window chosen by auto gives just "window".
  if (settings.display != defaults.display) {
    const bool window = settings.display.presentation == Presentation::Window;
    const bool report = settings.display.windowFailure == DisplayChoice::WindowFailure::Report;
    parts.push_back(std::string(window ? "window" : "terminal") + (report ? " or end" : ""));
  }
  if (settings.timeScale != defaults.timeScale) {
    // A stream drops trailing zeros, so 0.25 reads "scale 0.25" and 2e2 reads "scale 200".
    // std::to_string would give "0.250000" and "200.000000".
    std::ostringstream scale;
    scale << "scale " << settings.timeScale;
    parts.push_back(scale.str());
  }
  switch (settings.sound.kind) {
    case SoundSetting::Kind::Auto: break;
    case SoundSetting::Kind::None: parts.emplace_back("sound none"); break;
    case SoundSetting::Kind::Wav: parts.push_back("sound wav " + settings.sound.wavPath); break;
  }
  // For a queue or a file the value is what follows the prefix, so cups:office-laser gives "queue
  // office-laser". For an invalid setting it is the whole text as given, so file: without a path
  // gives "no printer file:".
  switch (settings.printer.kind) {
    case PrinterSetting::Kind::CupsDefault: break;
    case PrinterSetting::Kind::CupsQueue: parts.push_back("queue " + settings.printer.value); break;
    case PrinterSetting::Kind::File: parts.push_back("file " + settings.printer.value); break;
    case PrinterSetting::Kind::Invalid: parts.push_back("no printer " + settings.printer.value);
  }
  const SpeechSetting& speech = settings.speech;
  if (speech.mode == SpeechMode::Say) parts.emplace_back("say");
  if (speech.mode == SpeechMode::Dictation) parts.emplace_back("dictation");
  if (speech.voice != defaults.speech.voice) parts.push_back("voice " + speech.voice);
  if (speech.rateWpm != defaults.speech.rateWpm) {
    parts.push_back("rate " + std::to_string(speech.rateWpm));
  }
  std::string text;
  // The separator is left out only while the text is still empty, that is before the first part.
  // The parts "say" and "rate 80" become "say, rate 80".
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// One row of the tables below. The args are views that own no characters, so they have to point at
// text that outlives the case, as the string literals do. The warnings are listed in the order in
// which they are expected.
struct SettingsCase {
  const char* name;
  std::vector<std::string_view> args;
  Variables variables;
  std::string settings;  // as describe() puts it; empty: all defaults
  std::vector<std::string> warnings;
};

// gtest looks this name up to print a case.
// NOLINTNEXTLINE(readability-identifier-naming)
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Adds nothing to the gtest base, but TEST_P and INSTANTIATE_TEST_SUITE_P need a class of this
// name to tie the tables to the test.
class ReadSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(ReadSettings, GivesTheSettingsAndALineForEachValueItCannotUse) {
  const SettingsCase& c = GetParam();
  std::vector<std::string> shown;
  // The callback writes into shown, so shown is declared first and outlives the collector.
  // Comparing both lists with the expected lines proves that each warning is shown as well as
  // kept.
  Warnings warnings([&shown](const std::string& line) { shown.push_back(line); });
  const Settings settings = readSettings(c.args, environmentOf(c.variables), warnings);
  EXPECT_EQ(describe(settings), c.settings);
  EXPECT_EQ(warnings.lines(), c.warnings);
  EXPECT_EQ(shown, c.warnings);
}

// Follows the refused value, so the rate 451 gives "KLOVIX_SPEECH_RATE: 451 is not a whole number
// of words a minute from 80 to 450, using 140". As 140 is also the default, describe() then names
// no rate.
const std::string kRateLine = " is not a whole number of words a minute from 80 to 450, using 140";
// Begins with the quote that closes the value, so each case has to open the quote itself, as in
// KLOVIX_PRINTER=\"file: before this text.
const std::string kPrinterLine =
    "\" is neither cups:NAME nor file:PATH; printing will fail as with a printer that is not on";

// The order of precedence is the last display option, then KLOVIX_DISPLAY, then the session
// variables. An option also keeps a bad KLOVIX_DISPLAY from being warned about. The function at
// the end of each suite supplies the test names, which gtest requires to be unique within the
// suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Display, ReadSettings,
    ::testing::Values(
        // auto: a window in a graphical session, quietly given up without one.
        SettingsCase{"Unset", {}, {}, "", {}},
        SettingsCase{"AutoInASession", {}, {{"DISPLAY", ":0"}}, "window", {}},
        SettingsCase{"AutoInAWaylandSession", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, "window", {}},
        SettingsCase{"SessionVariablesEmpty",
                     {},
                     {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"KLOVIX_DISPLAY", "auto"}},
                     "",
                     {}},
        SettingsCase{"Terminal", {}, {{"KLOVIX_DISPLAY", "terminal"}, {"DISPLAY", ":0"}}, "", {}},
        // A window asked for is tried even outside a session, and its failure told.
        SettingsCase{"Window", {}, {{"KLOVIX_DISPLAY", "window"}}, "window or end", {}},
        SettingsCase{"UnknownIsAuto",
                     {},
                     {{"KLOVIX_DISPLAY", "tv"}},
                     "",
                     {"KLOVIX_DISPLAY: unknown setting tv, using auto"}},
        SettingsCase{"TerminalOptionWins",
                     {"--terminal"},
                     {{"KLOVIX_DISPLAY", "window"}, {"DISPLAY", ":0"}},
                     "",
                     {}},
        SettingsCase{"WindowOptionWins",
                     {"--window"},
                     {{"KLOVIX_DISPLAY", "terminal"}},
                     "window or end",
                     {}},
        SettingsCase{"OptionSilencesAnUnknownSetting",
                     {"--window"},
                     {{"KLOVIX_DISPLAY", "tv"}, {"DISPLAY", ":0"}},
                     "window or end",
                     {}},
        SettingsCase{"LastOptionWins", {"--window", "--terminal"}, {{"DISPLAY", ":0"}}, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The first argument that ends the reading decides: --version before --bogus shows the version,
// while --bogus before --help is a bad option. An unknown mode in --speech= is a bad option as
// well, whereas the same word in KLOVIX_SPEECH only brings a warning and speech stays off.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, ReadSettings,
    ::testing::Values(
        // --help, --version and a bad option end the reading: nothing else is
        // read, or warned about.
        SettingsCase{"HelpAfterAnOption",
                     {"--terminal", "--help"},
                     {{"KLOVIX_TIME_SCALE", "abc"}},
                     "help",
                     {}},
        SettingsCase{"VersionBeforeABadOption", {"--version", "--bogus"}, {}, "version", {}},
        SettingsCase{"BadOptionBeforeHelp",
                     {"--bogus", "--help"},
                     {{"KLOVIX_DISPLAY", "tv"}},
                     "bad option",
                     {"unknown option --bogus (klovix --help lists the options)"}},
        SettingsCase{"SettingNameIsNoOption",
                     {"window"},
                     {},
                     "bad option",
                     {"unknown option window (klovix --help lists the options)"}},
        SettingsCase{"UnknownSpeechMode",
                     {"--speech=loud"},
                     {},
                     "bad option",
                     {"unknown speech mode in --speech=loud (off, say or dictation)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero is the lowest scale and is taken as given. One is the default, so its description is empty.
INSTANTIATE_TEST_SUITE_P(
    TimeScale, ReadSettings,
    ::testing::Values(
        SettingsCase{"Zero", {}, {{"KLOVIX_TIME_SCALE", "0"}}, "scale 0", {}},
        SettingsCase{"One", {}, {{"KLOVIX_TIME_SCALE", "1"}}, "", {}},
        SettingsCase{"Fraction", {}, {{"KLOVIX_TIME_SCALE", "0.25"}}, "scale 0.25", {}},
        SettingsCase{"Exponent", {}, {{"KLOVIX_TIME_SCALE", "2e2"}}, "scale 200", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A path is not looked at here: "wav:" alone is still a wav setting with an empty path, which
// leaves the blank at the end of "sound wav ".
INSTANTIATE_TEST_SUITE_P(
    Sound, ReadSettings,
    ::testing::Values(
        SettingsCase{"Auto", {}, {{"KLOVIX_SOUND", "auto"}}, "", {}},
        SettingsCase{"None", {}, {{"KLOVIX_SOUND", "none"}}, "sound none", {}},
        SettingsCase{"Wav", {}, {{"KLOVIX_SOUND", "wav:/tmp/t.wav"}}, "sound wav /tmp/t.wav", {}},
        // The file that cannot be written is told when the speaker opens.
        SettingsCase{"WavWithoutPath", {}, {{"KLOVIX_SOUND", "wav:"}}, "sound wav ", {}},
        SettingsCase{"UnknownIsAuto",
                     {},
                     {{"KLOVIX_SOUND", "loud"}},
                     "",
                     {"KLOVIX_SOUND: unknown setting loud, using auto"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The two prefixes differ when nothing follows them: "cups:" means the default queue, just as an
// empty variable does, but "file:" is invalid. Prefixes are matched by case, and a bare queue name
// is not accepted.
INSTANTIATE_TEST_SUITE_P(
    Printer, ReadSettings,
    ::testing::Values(
        SettingsCase{"Empty", {}, {{"KLOVIX_PRINTER", ""}}, "", {}},
        SettingsCase{"CupsWithoutName", {}, {{"KLOVIX_PRINTER", "cups:"}}, "", {}},
        SettingsCase{
            "CupsQueue", {}, {{"KLOVIX_PRINTER", "cups:office-laser"}}, "queue office-laser", {}},
        SettingsCase{"File",
                     {},
                     {{"KLOVIX_PRINTER", "file:/var/tmp/printer.out"}},
                     "file /var/tmp/printer.out",
                     {}},
        SettingsCase{"FileWithoutPath",
                     {},
                     {{"KLOVIX_PRINTER", "file:"}},
                     "no printer file:",
                     {"KLOVIX_PRINTER=\"file:" + kPrinterLine}},
        SettingsCase{"PlainQueueName",
                     {},
                     {{"KLOVIX_PRINTER", "office-laser"}},
                     "no printer office-laser",
                     {"KLOVIX_PRINTER=\"office-laser" + kPrinterLine}},
        SettingsCase{"UpperCasePrefix",
                     {},
                     {{"KLOVIX_PRINTER", "CUPS:office"}},
                     "no printer CUPS:office",
                     {"KLOVIX_PRINTER=\"CUPS:office" + kPrinterLine}}),
    [](const auto& info) { return std::string(info.param.name); });

// Empty variables count as not set and bring no warning. The option beats the variable even when
// it turns speech off. A rate has to be a whole number from end to end, so "150wpm" is refused
// rather than read as 150; 80 is the lowest rate taken and 451 the first one too high.
INSTANTIATE_TEST_SUITE_P(
    Speech, ReadSettings,
    ::testing::Values(
        SettingsCase{"Empty",
                     {},
                     {{"KLOVIX_SPEECH", ""}, {"KLOVIX_VOICE", ""}, {"KLOVIX_SPEECH_RATE", ""}},
                     "",
                     {}},
        SettingsCase{
            "Given",
            {},
            {{"KLOVIX_SPEECH", "dictation"}, {"KLOVIX_VOICE", "de"}, {"KLOVIX_SPEECH_RATE", "200"}},
            "dictation, voice de, rate 200",
            {}},
        SettingsCase{"OptionWins", {"--speech=say"}, {{"KLOVIX_SPEECH", "dictation"}}, "say", {}},
        SettingsCase{"OptionOffWins", {"--speech=off"}, {{"KLOVIX_SPEECH", "say"}}, "", {}},
        SettingsCase{"UnknownMode",
                     {},
                     {{"KLOVIX_SPEECH", "loud"}},
                     "",
                     {"KLOVIX_SPEECH: unknown setting loud, using off"}},
        SettingsCase{"RateEdge",
                     {},
                     {{"KLOVIX_SPEECH", "say"}, {"KLOVIX_SPEECH_RATE", "80"}},
                     "say, rate 80",
                     {}},
        SettingsCase{"RateTooHigh",
                     {},
                     {{"KLOVIX_SPEECH", "say"}, {"KLOVIX_SPEECH_RATE", "451"}},
                     "say",
                     {"KLOVIX_SPEECH_RATE: 451" + kRateLine}},
        SettingsCase{"RateNotANumber",
                     {},
                     {{"KLOVIX_SPEECH", "say"}, {"KLOVIX_SPEECH_RATE", "fast"}},
                     "say",
                     {"KLOVIX_SPEECH_RATE: fast" + kRateLine}},
        SettingsCase{"RateWithUnit",
                     {},
                     {{"KLOVIX_SPEECH", "say"}, {"KLOVIX_SPEECH_RATE", "150wpm"}},
                     "say",
                     {"KLOVIX_SPEECH_RATE: 150wpm" + kRateLine}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every setting that cannot be used is told, in the order the settings are
// read, and the others are still taken.
INSTANTIATE_TEST_SUITE_P(Together, ReadSettings,
                         ::testing::Values(SettingsCase{
                             "EachBadValueItsLine",
                             {"--window"},
                             {{"KLOVIX_SPEECH_RATE", "1"},
                              {"KLOVIX_SOUND", "loud"},
                              {"KLOVIX_PRINTER", "lpt1"},
                              {"KLOVIX_TIME_SCALE", "-1"},
                              {"KLOVIX_DISPLAY", "tv"},
                              {"KLOVIX_VOICE", "fr"}},
                             "window or end, no printer lpt1, voice fr",
                             {"KLOVIX_TIME_SCALE: \"-1\" is not a number of 0 or more, using 1",
                              "KLOVIX_PRINTER=\"lpt1" + kPrinterLine,
                              "KLOVIX_SOUND: unknown setting loud, using auto",
                              "KLOVIX_SPEECH_RATE: 1" + kRateLine}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share the name with the tables, because gtest puts those under a prefix, as in
// Display/ReadSettings.
TEST(ReadSettings, TimeScaleTakesOnlyANumberOfZeroOrMoreWrittenPlainly) {
  // An empty value is refused with a warning here, unlike an empty printer or speech variable. A
  // sign, a leading blank, hexadecimal digits or text after the number are refused too. The form
  // of 1e9 is the same as that of 2e2, which is taken above, so it is its size that rules it out.
  for (const char* value : {"-1", "abc", "", "1e9x", " 2", "+2", "nan", "inf", "1e9", "0x10"}) {
    Warnings warnings;
    const std::vector<std::string_view> none;
    const Settings settings =
        readSettings(none, environmentOf({{"KLOVIX_TIME_SCALE", value}}), warnings);
    EXPECT_EQ(settings.timeScale, 1) << value;
    EXPECT_EQ(warnings.lines(),
              std::vector<std::string>{std::string("KLOVIX_TIME_SCALE: \"") + value +
                                       "\" is not a number of 0 or more, using 1"});
  }
}

// Empty lines are dropped both when added singly and when they come within a list, so a caller may
// pass on a message without testing whether there is one. The list is checked after each call,
// which shows that lines are not held back until the end.
TEST(Warnings, ShowsEachLineAsItComesAndIgnoresEmptyOnes) {
  std::vector<std::string> shown;
  Warnings warnings([&shown](const std::string& line) { shown.push_back(line); });
  warnings.add("first");
  warnings.add("");
  EXPECT_EQ(shown, std::vector<std::string>{"first"});
  warnings.add(std::vector<std::string>{"second", "", "third"});
  EXPECT_EQ(shown, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(warnings.lines(), shown);
}

TEST(SpeechInForce, OffWithoutAnEngineAndTheVoiceItFellBackOnTold) {
  // A named variable, because the cases keep its address and it has to live as long as they do.
  const std::string english = "en";
  SpeechSetting say;
  say.mode = SpeechMode::Say;
  say.voice = "no-such-voice";
  const struct {
    const char* name;
    SpeechSetting setting;
    // The voice the engine really uses; null means that there is no engine.
    const std::string* engineVoice;
    SpeechMode mode;
    std::vector<std::string> warnings;
  } cases[] = {
      {"Off", {}, nullptr, SpeechMode::Off, {}},
      {"NoEngine", say, nullptr, SpeechMode::Off, {"speech is off: no engine here"}},
      {"OtherVoice",
       say,
       &english,
       SpeechMode::Say,
       {"KLOVIX_VOICE: the speech engine has no voice no-such-voice, using en"}},
      {"TheVoiceAskedFor", {SpeechMode::Dictation, "en", 140}, &english, SpeechMode::Dictation, {}},
  };
  for (const auto& c : cases) {
    Warnings warnings;
    // The text passed as the reason appears only when speech was asked for and there is no engine,
    // after "speech is off: ". With speech off, a null voice brings no line at all. A voice other
    // than the one asked for is told, but the mode asked for stays in force.
    EXPECT_EQ(speechInForce(c.setting, c.engineVoice, "no engine here", warnings), c.mode)
        << c.name;
    EXPECT_EQ(warnings.lines(), c.warnings) << c.name;
  }
}

TEST(HelpText, ListsTheOptionsAndSettings) {
  for (const char* word :
       {"--terminal", "--window", "--speech=MODE", "--help", "--version", "KLOVIX_DISPLAY",
        "KLOVIX_SOUND", "KLOVIX_PRINTER", "KLOVIX_TIME_SCALE", "KLOVIX_SPEECH", "KLOVIX_VOICE",
        "KLOVIX_SPEECH_RATE", "klovix import", "klovix class", "klovix student"}) {
    // The word is added to the failure message, since find() by itself would only show that
    // something is missing.
    EXPECT_NE(helpText().find(word), std::string_view::npos) << word;
  }
  EXPECT_EQ(versionText(), "klovix 1.0\n");
}

}  // namespace
}  // namespace klovix
