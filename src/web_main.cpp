// The web edition's entry point (klovix.js): the class's files in the
// browser's storage, the page's canvas, keyboard, audio and print dialog as
// the console's devices, and the same shell and commands as the desktop.
#include <emscripten.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "present/common/system_clock.hpp"
#include "present/web/web_display.hpp"
#include "present/web/web_printer_port.hpp"
#include "present/web/web_speaker.hpp"
#include "present/web/web_speech_engine.hpp"
#include "present/web/web_word_hasher.hpp"
#include "shell/shell.hpp"
#include "startup/settings.hpp"
#include "web/web_teacher_view.hpp"
#include "web/web_teacher_word.hpp"

// JavaScript inside: clang-format would split its === and !==.
// clang-format off
// Mounts the class directory at `path` and waits until the class's files
// (this browser's or the class folder's) have been loaded into it. The page
// keeps every change the program makes there.
EM_ASYNC_JS(void, klovix_mount_class, (const char* path),
            { await klovixPage.mountClass(FS, UTF8ToString(path)); });

// Tells the page that the program has ended, with a line for the user.
EM_JS(void, klovix_ended, (const char* message), { klovixPage.ended(UTF8ToString(message)); });

// Writes the value of the page address's query parameter `name` to `out`
// (at most `capacity` bytes with the terminating zero); returns 0, or -1 when
// the address has no such parameter.
EM_JS(int, klovix_query_value, (const char* name, char* out, int capacity), {
  const value = new URLSearchParams(location.search).get(UTF8ToString(name));
  if (value === null) return -1;
  stringToUTF8(value, out, capacity);
  return 0;
});

// Like klovix_query_value for a speech setting, which the class's
// klovix.json may give a default; waits until that file has been read.
EM_ASYNC_JS(int, klovix_speech_setting, (const char* name, char* out, int capacity), {
  await klovixSpeech.defaultsRead;
  const value = klovixSpeech.setting(UTF8ToString(name));
  if (value === null) return -1;
  stringToUTF8(value, out, capacity);
  return 0;
});
// clang-format on

namespace {

void warn(const std::string& line) { std::fprintf(stderr, "klovix: %s\n", line.c_str()); }

// The page's address stands in for the environment: ?time-scale=N for
// KLOVIX_TIME_SCALE, and ?speech=, ?voice= and ?speech-rate= (or the class's
// defaults) for KLOVIX_SPEECH, KLOVIX_VOICE and KLOVIX_SPEECH_RATE. The
// desktop's other settings have no meaning here.
std::optional<std::string> pageSetting(std::string_view name) {
  struct Parameter {
    std::string_view variable;
    const char* name;
    bool classDefault;  // klovix.json may give it
  };
  static constexpr Parameter kParameters[] = {
      {"KLOVIX_TIME_SCALE", "time-scale", false},
      {"KLOVIX_SPEECH", "speech", true},
      {"KLOVIX_VOICE", "voice", true},
      {"KLOVIX_SPEECH_RATE", "speech-rate", true},
  };
  for (const Parameter& parameter : kParameters) {
    if (parameter.variable != name) continue;
    char value[64];
    const int found = parameter.classDefault
                          ? klovix_speech_setting(parameter.name, value, sizeof value)
                          : klovix_query_value(parameter.name, value, sizeof value);
    if (found != 0) return std::nullopt;
    return std::string(value);
  }
  return std::nullopt;
}

// The engine of the speech setting, when speech is on and the engine loads;
// the mode in force goes to `mode`.
std::unique_ptr<klovix::WebSpeechEngine> openSpeech(const klovix::SpeechSetting& setting,
                                                    klovix::SpeechMode& mode,
                                                    klovix::Warnings& warnings) {
  using namespace klovix;
  if (setting.mode == SpeechMode::Off) return nullptr;
  std::string problem;
  std::unique_ptr<WebSpeechEngine> engine =
      WebSpeechEngine::open(setting.voice, setting.rateWpm, problem);
  mode = speechInForce(setting, engine ? &engine->voice() : nullptr, problem, warnings);
  return engine;
}
}  // namespace

int main() {
  using namespace klovix;
  klovix_mount_class(kWebClassDirectory);
  // ?view=teacher: the class overview instead of the program, once the
  // teacher's word is given where one is set.
  char view[16];
  if (klovix_query_value("view", view, sizeof view) == 0 && std::string(view) == "teacher" &&
      teacherViewLetsIn(kWebClassDirectory)) {
    return showTeacherView(kWebClassDirectory);
  }
  forgetTeacherWordGiven();
  WebDisplay display;
  WebWordHasher hasher;
  SystemClock clock;
  WebSpeaker speaker;
  WebPrinterPort printerPort;
  Warnings warnings(warn);
  const Settings settings = readSettings({}, pageSetting, warnings);
  SpeechMode speechMode = SpeechMode::Off;
  const std::unique_ptr<WebSpeechEngine> speech = openSpeech(settings.speech, speechMode, warnings);
  try {
    Console console(
        {display, clock, speaker, BeepVia::Speaker, printerPort, kWebClassDirectory, &hasher});
    console.speech().setEngine(speech.get(), speechMode);
    Shell shell(console, menuCommands(), settings.timeScale);
    shell.run();
  } catch (const ProgramEnd& end) {
    klovix_ended("KLOVIX has ended. Reload the page to start it again.");
    return end.exitStatus;
  } catch (const TrapFailure& failure) {
    const std::string message = "KLOVIX stopped: " + failure.report() + ". Reload the page.";
    klovix_ended(message.c_str());
    return 1;
  }
  return 0;
}
