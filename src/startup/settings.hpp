#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "present/common/speech_setting.hpp"
#include "present/printer/printer_setting.hpp"
#include "present/sound/sound_setup.hpp"
#include "startup/program_options.hpp"
#include "startup/warnings.hpp"

namespace klovix {

// Where the settings come from: the value of the variable `name`, none when
// it is not set. The desktop's is the process's environment; the web
// edition's is its page address.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// The process's environment.
Environment processEnvironment();

// Which display to open, from the options, KLOVIX_DISPLAY and whether the
// program runs inside a graphical session (DISPLAY or WAYLAND_DISPLAY set
// and not empty).
struct DisplayChoice {
  // What a window that does not open leads to: the terminal, quietly, when
  // the window was only tried; the end of the program with the reason when
  // it was asked for.
  enum class WindowFailure { Quiet, Report };

  Presentation presentation = Presentation::Terminal;
  WindowFailure windowFailure = WindowFailure::Quiet;

  friend bool operator==(const DisplayChoice&, const DisplayChoice&) = default;
};

// Everything the program starts with, read once.
struct Settings {
  StartAction action = StartAction::Run;
  DisplayChoice display;
  // KLOVIX_TIME_SCALE: multiplies every pause (0 makes them instant).
  double timeScale = 1.0;
  SoundSetting sound;
  PrinterSetting printer;
  SpeechSetting speech;
};

// Reads the command line `arguments` (without the program's name) and the
// settings of `environment`. A value that cannot be used is replaced by its
// default, with a line in `warnings`; for a bad option the line is the
// refusal, and for --help, --version and a bad option nothing else is read.
Settings readSettings(std::span<const std::string_view> arguments, const Environment& environment,
                      Warnings& warnings);

// KLOVIX_PRINTER alone, for the teacher's commands.
PrinterSetting readPrinterSetting(const Environment& environment, Warnings& warnings);

// The speech mode in force once the engine has been asked for: off, with a
// line, when there is none (`engineVoice` null, `problem` saying why); else
// the setting's mode, with a line when the engine speaks another voice than
// the one asked for.
SpeechMode speechInForce(const SpeechSetting& setting, const std::string* engineVoice,
                         const std::string& problem, Warnings& warnings);

}  // namespace klovix
