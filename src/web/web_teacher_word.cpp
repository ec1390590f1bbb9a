// The teacher's word in the web edition's teacher view: asked for before the
// view shows anything, and set, changed or cleared there by the desktop's
// own `klovix teacher-word`.
#include "web/web_teacher_word.hpp"

#include <emscripten.h>

#include <array>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "classfiles/class_settings.hpp"
#include "commands/common/teacher_word.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/store/file_store.hpp"
#include "present/common/system_clock.hpp"
#include "present/web/web_display.hpp"
#include "present/web/web_printer_port.hpp"
#include "present/web/web_speaker.hpp"
#include "present/web/web_word_hasher.hpp"
#include "teacher/cli/teacher_context.hpp"
#include "teacher/teacher_command.hpp"
#include "web/web_teacher_view.hpp"

// The stored form for which the word was given in this tab, kept in the
// tab's session storage so that it holds while the view opens again after a
// change; never the word itself. A browser that keeps no session storage
// asks each time.
// clang-format off
EM_JS(int, klovix_word_given_read, (char* out, int capacity), {
  let value = null;
  try {
    value = sessionStorage.getItem('klovix-teacher-word-given');
  } catch (err) {
    return -1;
  }
  if (value === null || lengthBytesUTF8(value) >= capacity) return -1;
  stringToUTF8(value, out, capacity);
  return 0;
});
EM_JS(void, klovix_word_given_keep, (const char* stored), {
  const value = UTF8ToString(stored);
  try {
    if (value) sessionStorage.setItem('klovix-teacher-word-given', value);
    else sessionStorage.removeItem('klovix-teacher-word-given');
  } catch (err) {
    // Nothing kept: the view asks again when it opens again.
  }
});
EM_JS(void, klovix_word_answer, (int status, const char* text), {
  KlovixTeacherClass.answered(status, UTF8ToString(text));
});
// clang-format on

namespace klovix {
namespace {

// The stored form the word was given for in this tab; empty when none.
std::string givenHere() {
  std::array<char, 256> remembered{};
  if (klovix_word_given_read(remembered.data(), remembered.size()) != 0) return {};
  return remembered.data();
}

// The class's stored word (empty when none is set); nothing when the
// settings cannot be read, which may hold one.
std::optional<std::string> storedWord(const char* directory) {
  try {
    FileStore files(directory);
    return readClassSettings(files).teacherWord;
  } catch (const Failure&) {
    return std::nullopt;
  }
}

}  // namespace

bool teacherViewLetsIn(const char* directory) {
  const std::optional<std::string> read = storedWord(directory);
  if (!read) return false;  // the student's program
  const std::string& stored = *read;
  if (stored.empty()) return true;
  if (stored == givenHere()) return true;
  // The question's last screen stays the page's picture, of which the page
  // keeps views in the program's memory: these devices last to the end.
  static WebDisplay display;
  static SystemClock clock;
  static WebSpeaker speaker;
  static WebPrinterPort printerPort;
  static WebWordHasher hasher;
  static Console console(
      {display, clock, speaker, BeepVia::Speaker, printerPort, directory, &hasher});
  try {
    if (!teacherWordGiven(console, stored)) return false;
  } catch (const ProgramEnd&) {
    return false;
  }
  klovix_word_given_keep(stored.c_str());
  return true;
}

void forgetTeacherWordGiven() { klovix_word_given_keep(""); }

ViewWord viewWord(const ClassSettings& settings) {
  if (settings.teacherWord.empty()) return ViewWord::None;
  return settings.teacherWord == givenHere() ? ViewWord::Given : ViewWord::Closed;
}

}  // namespace klovix

// `klovix teacher-word --set` (or `--clear` when `set` is 0) from the
// teacher view, the words asked for given by the page: the current word
// (asked for when one is set), the new one and the same again. Tells the
// page the status and what the command said. A word set here counts as
// given in this tab.
extern "C" EMSCRIPTEN_KEEPALIVE void klovix_class_teacher_word(const char* current,
                                                               const char* word, const char* again,
                                                               int set) {
  using namespace klovix;
  std::ostringstream both;
  WebWordHasher hasher;
  const auto answer = [&](std::string_view question) -> std::optional<std::string> {
    const char* given = question.starts_with("Current") ? current
                        : question.starts_with("New")   ? word
                                                        : again;
    if (given == nullptr || given[0] == '\0') return std::nullopt;
    return std::string(given);
  };
  TeacherContext context{.directory = kWebClassDirectory,
                         .out = both,
                         .err = both,
                         .style = {.glyphs = OutputStyle::Glyphs::Unicode},
                         .makePrinter = nullptr,
                         .printerProblem = std::string("a browser prints from the page"),
                         .openOnDesktop = nullptr,
                         .wordHasher = &hasher,
                         .askSecret = answer};
  int status = kTeacherFailed;
  const std::optional<std::string> before = storedWord(kWebClassDirectory);
  if (!before || viewWord(ClassSettings{.teacherWord = *before}) == ViewWord::Closed) {
    both << kViewClosedByWord;
  } else {
    const std::array<std::string_view, 1> args = {set != 0 ? "--set" : "--clear"};
    status = runTeacherWord(args, context);
    if (status == kTeacherOk)
      klovix_word_given_keep(storedWord(kWebClassDirectory).value_or(std::string()).c_str());
  }
  klovix_word_answer(status, both.str().c_str());
}
