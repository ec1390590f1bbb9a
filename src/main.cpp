#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "class_folder_command.hpp"
#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "present/common/speech_setting.hpp"
#include "present/common/system_clock.hpp"
#include "present/modules/backend_modules.hpp"
#include "present/modules/module_backends.hpp"
#include "present/printer/printer_setting.hpp"
#include "present/sound/deferred_speaker.hpp"
#include "present/sound/speaker_factory.hpp"
#include "present/speech/espeak_engine.hpp"
#include "present/terminal/terminal_display.hpp"
#include "present/window/presentation_choice.hpp"
#include "shell/shell.hpp"
#include "shell/time_scale_setting.hpp"
#include "teacher/cli/descriptor_output.hpp"
#include "teacher/cli/desktop_open.hpp"
#include "teacher/teacher_command.hpp"

namespace {

using namespace klovix;

constexpr std::chrono::seconds kFarewellShownFor{1};

// Every start-up warning in one form: the program's name, once, then the
// message.
void warn(const std::string& message) { std::fprintf(stderr, "klovix: %s\n", message.c_str()); }

// The window when it is chosen and opens; the terminal when it is chosen, or
// when the window was only tried; else nothing, with the reason in `problem`.
std::unique_ptr<Display> openDisplay(const StartChoice& choice, BackendModules& modules,
                                     std::string& problem) {
  if (choice.presentation == StartChoice::Presentation::Window) {
    std::string why;
    if (std::unique_ptr<Display> window = openWindowModule(modules, &why)) return window;
    if (choice.windowFailure == StartChoice::WindowFailure::Report) {
      problem = "cannot open a window (" + why + "); --terminal shows KLOVIX in this terminal";
      return nullptr;
    }
  }
  return TerminalDisplay::open(problem);
}

// The teacher's commands work on the class directory without the full screen.
int runTeacher(const std::vector<std::string_view>& args) {
  BackendModules modules(BackendModules::besideProgram(KLOVIX_MODULE_DIR_FROM_BIN));
  const PrinterSetting printerSetting = parsePrinterSetting(std::getenv("KLOVIX_PRINTER"));
  std::optional<std::string> printerProblem = printerSettingProblem(printerSetting);
  const bool cups = printerSetting.kind == PrinterSetting::Kind::CupsDefault ||
                    printerSetting.kind == PrinterSetting::Kind::CupsQueue;
  if (const std::string missing = cups ? missingCupsModule(modules) : ""; !missing.empty())
    printerProblem = missing;
  // The command puts its own name in front of the line.
  if (printerProblem && printerProblem->starts_with("klovix: ")) printerProblem->erase(0, 8);
  // Standard output written by the command alone, so that a write that fails
  // is seen with its reason.
  DescriptorOutput standardOutput(1);
  std::ostream out(&standardOutput);
  TeacherContext context{
      .directory = ".",
      .out = out,
      .err = std::cerr,
      .style = outputStyleFor(1),
      .makePrinter =
          [&] {
            return makePrinterPort(printerSetting, [&modules](const std::string& queue) {
              return std::make_unique<ModuleCupsPrinterPort>(modules, queue);
            });
          },
      .printerProblem = printerProblem,
      .openOnDesktop = openWithDesktop,
  };
  std::vector<std::string_view> line = args;
  bool noFolder = false;
  if (const std::optional<std::string> folder = takeClassFolderOption(line, noFolder))
    return runOnClassFolder(*folder, line, context, modules);
  if (noFolder) {
    std::cerr << "klovix: --class needs the web address of a class folder\n";
    return kTeacherUsage;
  }
  return runTeacherCommand(args, context);
}

void tell(BackendModules& modules) {
  for (const std::string& problem : modules.takeProblems()) warn(problem);
}

// A window shows the last word for a moment before it closes; the terminal
// has it written on its own screen once the program's screen is gone.
void sayFarewell(std::unique_ptr<Display>& display, SoundSetup& sound, const std::string& text) {
  if (dynamic_cast<TerminalDisplay*>(display.get()) == nullptr) {
    const TimePoint until = display->now() + kFarewellShownFor;
    std::vector<Key> ignored;
    while (display->now() < until && !display->waitInput(until, ignored).endStatus) {
    }
  }
  sound.speaker.reset();
  display.reset();
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (!args.empty() && isTeacherCommand(args.front())) return runTeacher(args);
  const char* displaySetting = std::getenv("KLOVIX_DISPLAY");
  const StartChoice choice =
      chooseStart(args, displaySetting ? displaySetting : "",
                  graphicalSessionFrom(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY")));
  switch (choice.action) {
    case StartChoice::Action::ShowHelp:
      std::fputs(std::string(helpText()).c_str(), stdout);
      return 0;
    case StartChoice::Action::ShowVersion:
      std::fputs(std::string(versionText()).c_str(), stdout);
      return 0;
    case StartChoice::Action::BadOption: warn(choice.message); return kBadOptionStatus;
    case StartChoice::Action::Run: break;
  }
  if (!choice.message.empty()) warn(choice.message);
  const TimeScaleSetting timeScale = parseTimeScale(std::getenv("KLOVIX_TIME_SCALE"));
  if (!timeScale.problem.empty()) warn(timeScale.problem);

  // Devices that may complain are opened before the screen is taken, so
  // their messages stay readable. The window, the audio device and the print
  // queue are modules, loaded only once they are needed.
  BackendModules modules(BackendModules::besideProgram(KLOVIX_MODULE_DIR_FROM_BIN));
  const PrinterSetting printerSetting = parsePrinterSetting(std::getenv("KLOVIX_PRINTER"));
  if (const auto problem = printerSettingProblem(printerSetting)) warn(*problem);
  const bool cups = printerSetting.kind == PrinterSetting::Kind::CupsDefault ||
                    printerSetting.kind == PrinterSetting::Kind::CupsQueue;
  if (cups) modules.remember(missingCupsModule(modules));
  const std::unique_ptr<PrinterPort> printerPort =
      makePrinterPort(printerSetting, [&modules](const std::string& queue) {
        return std::make_unique<ModuleCupsPrinterPort>(modules, queue);
      });
  const char* soundValue = std::getenv("KLOVIX_SOUND");
  const std::string soundSetting = soundValue ? soundValue : "";
  const bool sdlSound = soundSetting != "none" && !soundSetting.starts_with("wav:");
  if (sdlSound) modules.remember(missingSoundModule(modules));
  auto openSdl = [&modules] { return openSdlSpeakerModule(modules); };
  SoundSetup sound;
  const bool soundDeferred = soundSetting.empty() || soundSetting == "auto";
  if (!soundDeferred) {
    sound = openSound(soundSetting, openSdl);
    if (!sound.warning.empty()) warn(sound.warning);
  }

  const SpeechSetting speechSetting =
      readSpeechSetting(std::getenv("KLOVIX_SPEECH"), choice.speech, std::getenv("KLOVIX_VOICE"),
                        std::getenv("KLOVIX_SPEECH_RATE"));
  SpeechSetup speech = openSpeech(speechSetting);
  for (const std::string& line : speechSetting.problems) warn(line);
  for (const std::string& line : speech.problems) warn(line);

  std::string problem;
  std::unique_ptr<Display> display = openDisplay(choice, modules, problem);
  tell(modules);
  if (!display) {
    warn(problem);
    return 2;
  }
  // In the terminal the audio device opens when the first sound is made, so
  // that a session without sound never loads the sound system; beside a
  // window, which has loaded most of it already, it opens in the background
  // once the window is up.
  if (soundDeferred) {
    const bool window = dynamic_cast<TerminalDisplay*>(display.get()) == nullptr;
    sound = openSoundDeferred(
        soundSetting, openSdl,
        window ? DeferredSpeaker::Opening::InBackground : DeferredSpeaker::Opening::OnFirstUse);
    sound.deferred->setBell([&display] { display->bell(); });
  }
  SystemClock clock;
  try {
    Console console({*display, clock, *sound.speaker, sound.beepVia, *printerPort, "."});
    console.speech().setEngine(speech.engine.get(), speech.mode);
    Shell shell(console, menuCommands(), timeScale.scale);
    shell.run();
  } catch (const ProgramEnd& end) {
    if (!end.farewell.empty()) sayFarewell(display, sound, end.farewell);
    // What went wrong with a module on the way, once the terminal is back.
    sound.speaker.reset();
    display.reset();
    tell(modules);
    return end.exitStatus;
  } catch (const TrapFailure& failure) {
    sound.speaker.reset();
    display.reset();
    tell(modules);
    std::fprintf(stderr, "klovix: %s (error %d) while handling an earlier error\n",
                 std::string(errorName(failure.code)).c_str(), static_cast<int>(failure.code));
    return 1;
  } catch (...) {
    // Give the terminal back before the report of what went wrong.
    display.reset();
    throw;
  }
}
