#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "command_list.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "present/printer/printer_setting.hpp"
#include "present/sound/deferred_speaker.hpp"
#include "present/sound/speaker_factory.hpp"
#include "present/terminal/system_clock.hpp"
#include "present/terminal/terminal_display.hpp"
#include "shell/shell.hpp"

namespace {

// KLOVIX_TIME_SCALE: a number of 0 or more; anything else keeps real time.
double timeScaleSetting() {
  const char* value = std::getenv("KLOVIX_TIME_SCALE");
  if (!value || !*value) return 1.0;
  char* end = nullptr;
  const double scale = std::strtod(value, &end);
  if (*end != '\0' || !(scale >= 0) || scale > 1e6) {
    std::fprintf(stderr, "klovix: KLOVIX_TIME_SCALE=%s is not a number of 0 or more; using 1\n", value);
    return 1.0;
  }
  return scale;
}

}  // namespace

int main() {
  using namespace klovix;
  const double timeScale = timeScaleSetting();

  // Devices that may complain are opened before the terminal takes the
  // screen, so their messages stay readable.
  const PrinterSetting printerSetting = parsePrinterSetting(std::getenv("KLOVIX_PRINTER"));
  if (const auto problem = printerSettingProblem(printerSetting)) std::fprintf(stderr, "klovix: %s\n", problem->c_str());
  const std::unique_ptr<PrinterPort> printerPort = makePrinterPort(printerSetting);
  const char* soundValue = std::getenv("KLOVIX_SOUND");
  const std::string soundSetting = soundValue ? soundValue : "";
  const bool soundInBackground = soundSetting.empty() || soundSetting == "auto";
  SoundSetup sound;
  if (!soundInBackground) {
    sound = openSound(soundSetting);
    if (!sound.warning.empty()) std::fprintf(stderr, "klovix: %s\n", sound.warning.c_str());
  }

  std::string problem;
  std::unique_ptr<TerminalDisplay> display = TerminalDisplay::open(problem);
  if (!display) {
    std::fprintf(stderr, "klovix: %s\n", problem.c_str());
    return 2;
  }
  // The audio device opens beside the first screen, once nothing but the
  // terminal is left to write to standard error.
  if (soundInBackground) {
    sound = openSoundInBackground(soundSetting);
    sound.deferred->setBell([&display] { display->bell(); });
  }
  SystemClock clock;
  try {
    Console console({*display, clock, *sound.speaker, sound.beepVia, *printerPort, "."});
    Shell shell(console, menuCommands(), timeScale);
    shell.run();
  } catch (const ProgramEnd& end) {
    return end.exitStatus;
  } catch (const TrapFailure& failure) {
    sound.speaker.reset();
    display.reset();
    std::fprintf(stderr, "klovix: %s (error %d) while handling an earlier error\n",
                 std::string(errorName(failure.code)).c_str(), static_cast<int>(failure.code));
    return 1;
  } catch (...) {
    // Give the terminal back before the report of what went wrong.
    display.reset();
    throw;
  }
}
