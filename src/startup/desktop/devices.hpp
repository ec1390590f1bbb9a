#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/printer_port.hpp"
#include "console/speech.hpp"
#include "present/common/system_clock.hpp"
#include "present/modules/module_loader.hpp"
#include "present/sound/sound_setup.hpp"
#include "startup/settings.hpp"
#include "startup/warnings.hpp"

namespace klovix {

class EspeakEngine;

// The speech the program runs with: the engine on libespeak-ng, when the
// mode is not off and the engine loads (with the voices of `dataPath`;
// empty: the system's), and the mode in force (off without an engine).
struct SpeechSetup {
  SpeechSetup();
  SpeechSetup(SpeechSetup&&) noexcept;
  SpeechSetup& operator=(SpeechSetup&&) noexcept;
  ~SpeechSetup();
  // The engine as the console takes it; null without one.
  SpeechEngine* engineInUse() const;

  std::unique_ptr<EspeakEngine> engine;
  SpeechMode mode = SpeechMode::Off;
};
SpeechSetup openSpeech(const SpeechSetting& setting, Warnings& warnings,
                       const std::string& dataPath = {});

// Which display opened: it decides when the audio device opens and how the
// program's last word is shown.
enum class DisplayKind { Terminal, Window };

// The desktop's devices, as the settings ask for them. The speaker goes
// before the display, whose bell it may ring.
struct Devices {
  // Null when no display could be opened.
  std::unique_ptr<Display> display;
  DisplayKind displayKind = DisplayKind::Terminal;
  SoundSetup sound;
  std::unique_ptr<PrinterPort> printer;
  SpeechSetup speech;
  SystemClock clock;

  // The devices as the console takes them, with its class directory.
  ConsoleDevices forConsole(std::string directory);

  // Closes the speaker and the display, giving the terminal back. A window
  // shows `farewell` (the program's last word, on its screen) for a moment
  // first; then the word is written to standard output, and what went wrong
  // with a module on the way goes to `warnings`.
  void close(std::string_view farewell, Warnings& warnings);

  // Where the devices' modules came from, which outlive them.
  BackendModules* modules = nullptr;
};

// Opens the devices. Those that may complain are opened before the display,
// so that their lines in `warnings` are shown while the screen is still the
// terminal's; a display that cannot be opened leaves `display` null, with
// the reason the last line. The window, the audio device and the print
// queue are modules, loaded from `modules` only once needed.
Devices openDevices(const Settings& settings, BackendModules& modules, Warnings& warnings);

// The printer of a setting, as the menu and the teacher's commands both
// print: a file, or a CUPS queue through its module, loaded at the first
// printout.
std::unique_ptr<PrinterPort> makePrinter(const PrinterSetting& setting, BackendModules& modules);

// The printer setting of the teacher's commands, which print only when asked
// to: the setting, and why every printout will fail, if it will (the setting
// cannot be used, or the print queue's module is not installed), which they
// say at the printout rather than at start.
struct PrinterChoice {
  PrinterSetting setting;
  std::optional<std::string> problem;
};
PrinterChoice choosePrinter(const Environment& environment, const BackendModules& modules);

}  // namespace klovix
