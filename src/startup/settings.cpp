/*
 * Turns the command line and the environment variables into one Settings value. readSettings
 * parses the options first and goes on to the variables only when the program is to run; each
 * reader then falls back to a usable value, or for the printer to an Invalid kind, and adds a
 * warning when the text does not fit. Variables are reached only through the Environment function,
 * so the readers work the same with any source. speechInForce comes later, once the caller has
 * tried to open the speech engine.
 */
#include "startup/settings.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

namespace klovix {

namespace {

using WindowFailure = DisplayChoice::WindowFailure;

// Beyond this a pause of a second would outlast any test run.
constexpr double kLargestScale = 1e6;

// Treats a variable that is set but empty like one that is not set.
bool given(const std::optional<std::string>& value) { return value && !value->empty(); }

// "auto" or unset shows a window in a graphical session and the terminal
// otherwise; "terminal" and "window" choose directly; anything else counts
// as "auto". --terminal and --window override the setting.
DisplayChoice readDisplay(const ProgramOptions& options, const Environment& environment,
                          Warnings& warnings) {
  // The empty braces stand for the defaults of DisplayChoice: the terminal, with a quiet window
  // failure.
  if (options.presentation == Presentation::Terminal) return {};
  if (options.presentation == Presentation::Window) {
    return {Presentation::Window, WindowFailure::Report};
  }
  const std::string setting = environment("KLOVIX_DISPLAY").value_or("");
  if (setting == "terminal") return {};
  if (setting == "window") return {Presentation::Window, WindowFailure::Report};
  if (!setting.empty() && setting != "auto") {
    warnings.add("KLOVIX_DISPLAY: unknown setting " + setting + ", using auto");
  }
  // Reached for auto, unset, empty and unknown settings alike. The window is only a guess from the
  // session, hence Quiet, which lets a failed window end in the terminal.
  const bool session = given(environment("DISPLAY")) || given(environment("WAYLAND_DISPLAY"));
  return {session ? Presentation::Window : Presentation::Terminal, WindowFailure::Quiet};
}

// A number of 0 or more, written plainly.
double readTimeScale(const Environment& environment, Warnings& warnings) {
  const std::optional<std::string> text = environment("KLOVIX_TIME_SCALE");
  // Only an unset variable is silently 1; an empty one fails the check below and is warned about.
  if (!text) return 1.0;
  double scale = 0;
  const char* end = text->data() + text->size();
  const auto [stop, error] = std::from_chars(text->data(), end, scale);
  // from_chars stops at the first character it cannot use, so "1.5x" is caught by `stop != end`.
  // It also accepts "inf" and "nan"; the isfinite test is needed for nan, which compares false
  // with both limits and would otherwise pass.
  if (text->empty() || error != std::errc{} || stop != end || !std::isfinite(scale) || scale < 0 ||
      scale > kLargestScale) {
    warnings.add("KLOVIX_TIME_SCALE: \"" + *text + "\" is not a number of 0 or more, using 1");
    return 1.0;
  }
  return scale;
}

// "auto" or unset, "none", or "wav:PATH"; anything else counts as "auto".
SoundSetting readSound(const Environment& environment, Warnings& warnings) {
  using Kind = SoundSetting::Kind;
  constexpr std::string_view kWav = "wav:";
  const std::string text = environment("KLOVIX_SOUND").value_or("");
  if (text.empty() || text == "auto") return {};
  if (text == "none") return {Kind::None, {}};
  // "wav:out.wav" becomes the path "out.wav".
  if (text.starts_with(kWav)) return {Kind::Wav, text.substr(kWav.size())};
  warnings.add("KLOVIX_SOUND: unknown setting " + text + ", using auto");
  return {};
}

// --speech= wins over KLOVIX_SPEECH; empty values take their defaults.
SpeechSetting readSpeech(const ProgramOptions& options, const Environment& environment,
                         Warnings& warnings) {
  SpeechSetting setting;
  const std::optional<std::string> speech = environment("KLOVIX_SPEECH");
  // The option wins even when it says off, and KLOVIX_SPEECH is then not examined, so an unknown
  // mode in it draws no warning.
  if (options.speech) {
    setting.mode = *options.speech;
  } else if (given(speech)) {
    if (const std::optional<SpeechMode> mode = speechModeNamed(*speech)) {
      setting.mode = *mode;
    } else {
      warnings.add("KLOVIX_SPEECH: unknown setting " + *speech + ", using off");
    }
  }
  if (const std::optional<std::string> voice = environment("KLOVIX_VOICE"); given(voice)) {
    setting.voice = *voice;
  }
  if (const std::optional<std::string> rate = environment("KLOVIX_SPEECH_RATE"); given(rate)) {
    char* end = nullptr;
    const long wpm = std::strtol(rate->c_str(), &end, 10);
    // The end pointer must reach the terminating zero, which refuses "140wpm" (stops at "w") and a
    // lone space (nothing converted). A number too large for long comes back as the largest long
    // and fails the upper limit. Both limits are themselves allowed, and the check comes before
    // the narrowing to int.
    if (*end == '\0' && wpm >= SpeechSetting::kMinRateWpm && wpm <= SpeechSetting::kMaxRateWpm) {
      setting.rateWpm = static_cast<int>(wpm);
    } else {
      warnings.add("KLOVIX_SPEECH_RATE: " + *rate +
                   " is not a whole number of words a minute from 80 to 450, using " +
                   std::to_string(SpeechSetting::kDefaultRateWpm));
    }
  }
  return setting;
}

}  // namespace

Environment processEnvironment() {
  return [](std::string_view name) -> std::optional<std::string> {
    // getenv needs a terminated name, which a string_view does not promise, so the name is copied
    // first. The value is copied too, on return.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return value;
  };
}

Settings readSettings(std::span<const std::string_view> arguments, const Environment& environment,
                      Warnings& warnings) {
  const ProgramOptions options = readProgramOptions(arguments, warnings);
  Settings settings;
  settings.action = options.action;
  // The caller must look at `action` first: for anything but Run the other fields hold defaults,
  // not what the user set.
  if (options.action != StartAction::Run) return settings;
  settings.display = readDisplay(options, environment, warnings);
  settings.timeScale = readTimeScale(environment, warnings);
  settings.printer = readPrinterSetting(environment, warnings);
  settings.sound = readSound(environment, warnings);
  settings.speech = readSpeech(options, environment, warnings);
  return settings;
}

// Unset or empty: the default destination of the CUPS server; cups:NAME the
// CUPS queue NAME (cups: alone is the default too); file:PATH appended to the
// file or device PATH. Anything else is a misconfiguration.
PrinterSetting readPrinterSetting(const Environment& environment, Warnings& warnings) {
  using Kind = PrinterSetting::Kind;
  constexpr std::string_view kCups = "cups:";
  constexpr std::string_view kFile = "file:";
  const std::string text = environment("KLOVIX_PRINTER").value_or("");
  if (text.empty()) return {Kind::CupsDefault, {}};
  if (text.starts_with(kCups)) {
    const std::string queue = text.substr(kCups.size());
    return queue.empty() ? PrinterSetting{Kind::CupsDefault, {}}
                         : PrinterSetting{Kind::CupsQueue, queue};
  }
  // The size test makes "file:" without a path fall through to Invalid, whereas "cups:" without a
  // name is still usable.
  if (text.starts_with(kFile) && text.size() > kFile.size()) {
    return {Kind::File, text.substr(kFile.size())};
  }
  warnings.add("KLOVIX_PRINTER=\"" + text +
               "\" is neither cups:NAME nor file:PATH; printing will fail as with a printer that "
               "is not on");
  // Keeps the whole text in the setting, so the refused value is still at hand.
  return {Kind::Invalid, text};
}

SpeechMode speechInForce(const SpeechSetting& setting, const std::string* engineVoice,
                         const std::string& problem, Warnings& warnings) {
  if (setting.mode == SpeechMode::Off) return SpeechMode::Off;
  if (engineVoice == nullptr) {
    warnings.add("speech is off: " + problem);
    return SpeechMode::Off;
  }
  // A different voice is only worth a line: speech stays on in the mode asked for.
  if (*engineVoice != setting.voice) {
    warnings.add("KLOVIX_VOICE: the speech engine has no voice " + setting.voice + ", using " +
                 *engineVoice);
  }
  return setting.mode;
}

}  // namespace klovix
