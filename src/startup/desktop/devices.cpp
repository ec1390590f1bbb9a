/*
 * Opens the printer, speech, display and speaker the settings ask for, lends them to the console
 * through forConsole, and shuts them down in close. Problems found with modules on the way are
 * remembered in the BackendModules object and moved into the warnings at two points: just before
 * the display opens, and at the very end of close. The sound card is the one device set up after
 * the display, because its speaker rings that display's bell. forConsole therefore needs an
 * openDevices that left a display behind.
 */
#include "startup/desktop/devices.hpp"

#include <chrono>
#include <cstdio>
#include <vector>

#include "present/modules/module_proxies.hpp"
#include "present/sound/deferred_speaker.hpp"
#include "present/sound/speaker_factory.hpp"
#include "present/speech/espeak_engine.hpp"
#include "present/terminal/terminal_display.hpp"

namespace klovix {

namespace {

constexpr std::chrono::seconds kFarewellShownFor{1};

bool printsThroughCups(const PrinterSetting& setting) {
  return setting.kind == PrinterSetting::Kind::CupsDefault ||
         setting.kind == PrinterSetting::Kind::CupsQueue;
}

// The window when it is chosen and opens; the terminal when it is chosen, or
// when the window was only tried; else nothing, with the reason in `problem`.
std::unique_ptr<Display> openDisplay(const DisplayChoice& choice, BackendModules& modules,
                                     DisplayKind& kind, std::string& problem) {
  // With DISPLAY set and KLOVIX_DISPLAY unset the choice is Window with Quiet, so a failed window
  // drops `why` and falls through to the terminal. KLOVIX_DISPLAY=window gives Report, and the
  // same failure returns null.
  if (choice.presentation == Presentation::Window) {
    std::string why;
    if (std::unique_ptr<Display> window = openWindowModule(modules, &why)) {
      kind = DisplayKind::Window;
      return window;
    }
    if (choice.windowFailure == DisplayChoice::WindowFailure::Report) {
      problem = "cannot open a window (" + why + "); --terminal shows KLOVIX in this terminal";
      return nullptr;
    }
  }
  kind = DisplayKind::Terminal;
  return TerminalDisplay::open(problem);
}

}  // namespace

// These members are defaulted here, not in the header, because the header only forward-declares
// EspeakEngine and unique_ptr needs the complete type to destroy it.
SpeechSetup::SpeechSetup() = default;
SpeechSetup::SpeechSetup(SpeechSetup&&) noexcept = default;
SpeechSetup& SpeechSetup::operator=(SpeechSetup&&) noexcept = default;
SpeechSetup::~SpeechSetup() = default;

SpeechEngine* SpeechSetup::engineInUse() const { return engine.get(); }

SpeechSetup openSpeech(const SpeechSetting& setting, Warnings& warnings,
                       const std::string& dataPath) {
  SpeechSetup setup;
  if (setting.mode == SpeechMode::Off) return setup;
  std::string problem;
  setup.engine = EspeakEngine::open({setting.voice, setting.rateWpm, dataPath}, problem);
  // Without an engine the voice is passed as null, which speechInForce turns into Off plus a
  // warning carrying `problem`.
  setup.mode =
      speechInForce(setting, setup.engine ? &setup.engine->voice() : nullptr, problem, warnings);
  return setup;
}

// Dereferences the display, speaker and printer, so none of them may be null.
ConsoleDevices Devices::forConsole(std::string directory) {
  return {*display, clock, *sound.speaker, sound.beepVia, *printer, std::move(directory)};
}

void Devices::close(std::string_view farewell, Warnings& warnings) {
  if (!farewell.empty() && display && displayKind == DisplayKind::Window) {
    const TimePoint until = display->now() + kFarewellShownFor;
    std::vector<Key> ignored;
    // waitInput may come back early with keys, so the loop waits again until the deadline; an end
    // status cuts the wait short.
    while (display->now() < until && !display->waitInput(until, ignored).endStatus) {
    }
  }
  // The deferred speaker's bell callback holds a bare pointer to the display, so the speaker has
  // to go first.
  sound.speaker.reset();
  display.reset();
  if (!farewell.empty()) {
    std::printf("%.*s\n", static_cast<int>(farewell.size()), farewell.data());
    std::fflush(stdout);
  }
  if (modules != nullptr) warnings.add(modules->takeProblems());
}

Devices openDevices(const Settings& settings, BackendModules& modules, Warnings& warnings) {
  Devices devices;
  devices.modules = &modules;
  // The printer loads its module only at the first printout, so a missing one is looked for now,
  // while a warning can still be seen.
  if (printsThroughCups(settings.printer)) modules.remember(missingCupsModule(modules));
  devices.printer = makePrinter(settings.printer, modules);

  const bool soundCard = settings.sound.kind == SoundSetting::Kind::Auto;
  if (soundCard) modules.remember(missingSoundModule(modules));
  auto openSdl = [&modules] { return openSdlSpeakerModule(modules); };
  if (!soundCard) {
    std::vector<std::string> lines;
    devices.sound = openSound(settings.sound, openSdl, lines);
    warnings.add(std::move(lines));
  }
  devices.speech = openSpeech(settings.speech, warnings);
  warnings.add(modules.takeProblems());

  std::string problem;
  devices.display = openDisplay(settings.display, modules, devices.displayKind, problem);
  if (!devices.display) {
    warnings.add(problem);
    return devices;
  }
  // In the terminal the audio device opens when the first sound is made, so
  // that a session without sound never loads the sound system; beside a
  // window, which has loaded most of it already, it opens in the background
  // once the window is up.
  if (soundCard) {
    devices.sound = openSoundDeferred(openSdl, devices.displayKind == DisplayKind::Window
                                                   ? DeferredSpeaker::Opening::InBackground
                                                   : DeferredSpeaker::Opening::OnFirstUse);
    // The captured pointer stays good when `devices` is moved, since the unique_ptr hands over the
    // same Display object.
    devices.sound.deferred->setBell([display = devices.display.get()] { display->bell(); });
  }
  return devices;
}

std::unique_ptr<PrinterPort> makePrinter(const PrinterSetting& setting, BackendModules& modules) {
  return makePrinterPort(setting, [&modules](const std::string& queue) {
    return std::make_unique<ModuleCupsPrinterPort>(modules, queue);
  });
}

PrinterChoice choosePrinter(const Environment& environment, const BackendModules& modules) {
  // These warnings are local and never shown as they arise; the first one becomes `problem` for a
  // setting that does not print through CUPS. A usable file:PATH adds none and leaves `problem`
  // empty.
  Warnings warnings;
  PrinterChoice choice{readPrinterSetting(environment, warnings), std::nullopt};
  if (printsThroughCups(choice.setting)) {
    if (std::string missing = missingCupsModule(modules); !missing.empty())
      choice.problem = missing;
  } else if (!warnings.lines().empty()) {
    choice.problem = warnings.lines().front();
  }
  return choice;
}

}  // namespace klovix
