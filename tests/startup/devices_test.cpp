/*
 * Checks how startup turns settings into a display, a printer and a speech engine, and what it
 * tells the user when one cannot be had. Messages are compared word for word, and where several
 * warnings are collected their order counts too. The display and printer tests give BackendModules
 * an empty list of directories, so that loading a backend fails in the same way on every machine.
 * The speech tests call openSpeech directly, once with a voice directory they make themselves.
 */
#include "startup/desktop/devices.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "present/speech/espeak_engine.hpp"

namespace klovix {
namespace {

// No module can be found in no directory.
const std::string kNotInstalled = " is not installed (looked in no directory)";

TEST(OpenDevices, SaysWhatItCannotHaveBeforeTheDisplayFailsLast) {
  BackendModules modules({});
  Settings settings;
  settings.display = {Presentation::Window, DisplayChoice::WindowFailure::Report};
  settings.sound = {SoundSetting::Kind::Wav, "/nonexistent-klovix-dir/tune.wav"};
  Warnings warnings;
  const Devices devices = openDevices(settings, modules, warnings);
  EXPECT_FALSE(devices.display);
  EXPECT_EQ(
      warnings.lines(),
      (std::vector<std::string>{
          "KLOVIX_SOUND: cannot write the sound file /nonexistent-klovix-dir/tune.wav",
          "printing will fail as with a printer that is not on: klovix-cups.so" + kNotInstalled,
          "cannot open a window (klovix-window.so" + kNotInstalled +
              "); --terminal shows KLOVIX in this terminal"}));
  // There is a printer object even without its module, so a caller can still ask it and gets
  // WriteFailure. ASSERT ends the test on a null pointer before the next line would dereference
  // it.
  ASSERT_TRUE(devices.printer);
  EXPECT_EQ(devices.printer->check(), PrinterStatus::WriteFailure);
}

TEST(ChoosePrinter, TellsWhyEveryPrintoutWillFail) {
  BackendModules modules({});
  const struct {
    const char* value;  // null: KLOVIX_PRINTER is not set
    PrinterSetting::Kind kind;
    std::optional<std::string> problem;
  } cases[] = {
      {nullptr, PrinterSetting::Kind::CupsDefault,
       "printing will fail as with a printer that is not on: klovix-cups.so" + kNotInstalled},
      {"lpt1", PrinterSetting::Kind::Invalid,
       "KLOVIX_PRINTER=\"lpt1\" is neither cups:NAME nor file:PATH; printing will fail as with a "
       "printer that is not on"},
      {"file:/tmp/printer.out", PrinterSetting::Kind::File, std::nullopt},
  };
  for (const auto& c : cases) {
    const char* value = c.value;
    // Answers for KLOVIX_PRINTER alone. A null value comes back as nullopt, a variable that is not
    // set, which is not the same as one set to an empty string.
    const Environment environment = [value](std::string_view name) -> std::optional<std::string> {
      if (name != "KLOVIX_PRINTER" || value == nullptr) return std::nullopt;
      return value;
    };
    const PrinterChoice choice = choosePrinter(environment, modules);
    EXPECT_EQ(choice.setting.kind, c.kind) << (value ? value : "unset");
    EXPECT_EQ(choice.problem, c.problem) << (value ? value : "unset");
  }
}

TEST(OpenSpeech, OffLoadsNothing) {
  Warnings warnings;
  const SpeechSetup setup = openSpeech(SpeechSetting{}, warnings);
  EXPECT_FALSE(setup.engine);
  EXPECT_EQ(setup.mode, SpeechMode::Off);
  EXPECT_TRUE(warnings.lines().empty());
}

TEST(OpenSpeech, MissingVoiceDataTurnsSpeechOffWithOneLine) {
  const std::filesystem::path empty =
      std::filesystem::temp_directory_path() / ("klovix-no-voices-" + std::to_string(getpid()));
  // The data directory exists but holds no files, so it is the content that is missing and not the
  // path.
  std::filesystem::create_directories(empty / "espeak-ng-data");
  SpeechSetting setting;
  setting.mode = SpeechMode::Dictation;
  Warnings warnings;
  const SpeechSetup setup = openSpeech(setting, warnings, empty.string());
  std::filesystem::remove_all(empty);
  EXPECT_FALSE(setup.engine);
  EXPECT_EQ(setup.mode, SpeechMode::Off);
  EXPECT_EQ(
      warnings.lines(),
      (std::vector<std::string>{"speech is off: the voice data of the speech engine is missing"}));
}

// No directory is passed here, so openSpeech uses its default one, and the test needs the engine's
// voice data to be in place there.
TEST(OpenSpeech, UnknownVoiceFallsBackToEnglishWithOneLine) {
  SpeechSetting setting;
  setting.mode = SpeechMode::Say;
  setting.voice = "no-such-voice";
  Warnings warnings;
  const SpeechSetup setup = openSpeech(setting, warnings);
  ASSERT_TRUE(setup.engine);
  EXPECT_EQ(setup.mode, SpeechMode::Say);
  EXPECT_EQ(setup.engine->voice(), "en");
  EXPECT_EQ(warnings.lines(),
            (std::vector<std::string>{
                "KLOVIX_VOICE: the speech engine has no voice no-such-voice, using en"}));
}

}  // namespace
}  // namespace klovix
