#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/console.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"
#include "shell/shell.hpp"

namespace klovix::testing {

// What a run returns when its scripted keys ran out.
inline constexpr int kScriptEnd = HeadlessDisplay::kScriptEndStatus;

// The whole program on the headless backend in a fresh directory of its own:
// keys are scripted, then the program runs until they are used up.
class Scenario : public ::testing::Test {
 protected:
  Scenario() {
    dir_ = std::filesystem::temp_directory_path() /
           ("klovix-scenario-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  ~Scenario() override { std::filesystem::remove_all(dir_); }

  static int& counter() {
    static int n = 0;
    return n;
  }

  // Runs the program from its title screen; returns its exit status
  // (HeadlessDisplay::kScriptEndStatus when the keys ran out). With a
  // `timeScale` above 0 every pause takes its length on the display's virtual
  // clock and is recorded. `front`, when given, stands between the console
  // and `display`.
  int run(const CommandTable& commands = {}, double timeScale = 0.0, Display* front = nullptr) {
    Display& shown = front ? *front : static_cast<Display&>(display);
    Speaker& sound = soundOut ? *soundOut : static_cast<Speaker&>(speaker);
    Console console(
        {shown, display, sound, BeepVia::TerminalBell, printer, dir_.string(), wordHasher});
    console.speech().setEngine(speechEngine, speechMode);
    Shell shell(console, commands, timeScale);
    try {
      shell.run();
    } catch (const ProgramEnd& end) {
      screen_ = console.textScreen();
      graphics_ = console.graphics();
      return end.exitStatus;
    }
  }

  void writeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // The screen as the program left it.
  const TextScreen& screen() const { return screen_; }
  std::string row(int r) const { return screen_.rowText(r); }
  std::string at(int r, int col, std::size_t length) const {
    return row(r).substr(col - 1, length);
  }
  int fg(int r, int col) const { return screen_.cell(r, col).fg; }
  int bg(int r, int col) const { return screen_.cell(r, col).bg; }
  // The graphics screen as the program left it (kept in text mode too).
  const GraphicsScreen& graphics() const { return graphics_; }

  HeadlessDisplay display;
  HeadlessPrinterPort printer;
  HeadlessSpeaker speaker;
  // When set, the program's sound goes here instead of `speaker`.
  Speaker* soundOut = nullptr;
  // The speech the program runs with: none unless a test gives an engine.
  SpeechEngine* speechEngine = nullptr;
  SpeechMode speechMode = SpeechMode::Off;
  // What checks the teacher's word: none unless a test gives one.
  WordHasher* wordHasher = nullptr;
  std::filesystem::path dir_;

 private:
  TextScreen screen_;
  GraphicsScreen graphics_;
};

}  // namespace klovix::testing
