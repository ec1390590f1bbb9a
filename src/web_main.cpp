// The web edition's entry point (klovix.js): the class's files in the
// browser's storage, the page's canvas, keyboard, audio and print dialog as
// the console's devices, and the same shell and commands as the desktop.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "commands/command_list.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "present/common/speech_setting.hpp"
#include "present/common/system_clock.hpp"
#include "present/web/web_display.hpp"
#include "present/web/web_printer_port.hpp"
#include "present/web/web_speaker.hpp"
#include "present/web/web_speech_engine.hpp"
#include "shell/shell.hpp"
#include "shell/time_scale_setting.hpp"
#include "web_teacher_view.hpp"

// JavaScript inside: clang-format would split its === and !==.
// clang-format off
// Mounts the class directory, persisted in IndexedDB, at `path` and waits
// until the files kept there have been loaded into it. The page saves it
// back after every change.
EM_ASYNC_JS(void, klovix_mount_class, (const char* path),
            { await klovixPage.mountClass(FS, IDBFS, UTF8ToString(path)); });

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

// ?time-scale=N in the page's address does what KLOVIX_TIME_SCALE does for
// the desktop edition.
double timeScale() {
  char value[64];
  const bool given = klovix_query_value("time-scale", value, sizeof value) == 0;
  const klovix::TimeScaleSetting setting = klovix::parseTimeScale(given ? value : nullptr);
  if (!setting.problem.empty()) warn(setting.problem);
  return setting.scale;
}

// ?speech=, ?voice= and ?speech-rate= in the page's address (or the class's
// defaults) do what KLOVIX_SPEECH, KLOVIX_VOICE and KLOVIX_SPEECH_RATE do
// for the desktop edition, with the same lines for a value that cannot be
// used.
struct WebSpeech {
  std::unique_ptr<klovix::WebSpeechEngine> engine;
  klovix::SpeechMode mode = klovix::SpeechMode::Off;
};

WebSpeech openSpeech() {
  using namespace klovix;
  char speech[64], voice[64], rate[64];
  const auto value = [](const char* name, char* out, int capacity) -> const char* {
    return klovix_speech_setting(name, out, capacity) == 0 ? out : nullptr;
  };
  const SpeechSetting setting = readSpeechSetting(value("speech", speech, sizeof speech),
                                                  std::nullopt, value("voice", voice, sizeof voice),
                                                  value("speech-rate", rate, sizeof rate));
  for (const std::string& line : setting.problems) warn(line);
  WebSpeech out;
  if (setting.mode == SpeechMode::Off) return out;
  std::string problem;
  out.engine = WebSpeechEngine::open(setting.voice, setting.rateWpm, problem);
  if (!out.engine) {
    warn("speech is off: " + problem);
    return out;
  }
  if (out.engine->voice() != setting.voice) {
    warn("KLOVIX_VOICE: the speech engine has no voice " + setting.voice + ", using " +
         out.engine->voice());
  }
  out.mode = setting.mode;
  return out;
}

// The path line of the file listings shows it.
constexpr const char* kClassDirectory = "/klovix";
}  // namespace

int main() {
  using namespace klovix;
  klovix_mount_class(kClassDirectory);
  // ?view=teacher: the class overview instead of the program.
  char view[16];
  if (klovix_query_value("view", view, sizeof view) == 0 && std::string(view) == "teacher") {
    return showTeacherView(kClassDirectory);
  }
  WebDisplay display;
  SystemClock clock;
  WebSpeaker speaker;
  WebPrinterPort printerPort;
  const WebSpeech speech = openSpeech();
  try {
    Console console({display, clock, speaker, BeepVia::Speaker, printerPort, kClassDirectory});
    console.speech().setEngine(speech.engine.get(), speech.mode);
    Shell shell(console, menuCommands(), timeScale());
    shell.run();
  } catch (const ProgramEnd& end) {
    klovix_ended("KLOVIX has ended. Reload the page to start it again.");
    return end.exitStatus;
  } catch (const TrapFailure& failure) {
    const std::string message = "KLOVIX stopped: " + std::string(errorName(failure.code)) +
                                " (error " + std::to_string(static_cast<int>(failure.code)) +
                                ") while handling an earlier error. Reload the page.";
    klovix_ended(message.c_str());
    return 1;
  }
  return 0;
}
