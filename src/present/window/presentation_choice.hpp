#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/speech.hpp"

namespace klovix {

// Whether the program was started inside a graphical session (DISPLAY or
// WAYLAND_DISPLAY set and not empty).
enum class GraphicalSession { Absent, Present };

GraphicalSession graphicalSessionFrom(const char* display, const char* waylandDisplay);

// What the program does when started.
struct StartChoice {
  enum class Action { Run, ShowHelp, ShowVersion, BadOption };
  // Where to show the program: the terminal, or a window.
  enum class Presentation { Terminal, Window };
  // What a window that does not open leads to: the terminal, quietly, when
  // the window was only tried; the end of the program with the reason when
  // it was asked for.
  enum class WindowFailure { Quiet, Report };

  Action action = Action::Run;
  // The mode --speech=MODE chose, overriding KLOVIX_SPEECH; none without it.
  std::optional<SpeechMode> speech;
  Presentation presentation = Presentation::Terminal;
  WindowFailure windowFailure = WindowFailure::Quiet;
  // For Run, a line about a setting that could not be used as given; for
  // BadOption, the line that explains the refusal. Empty otherwise; the
  // caller puts the program's name before it.
  std::string message;
};

// Chooses from the options `args` (the command line without the program's
// name) and the setting KLOVIX_DISPLAY, `displaySetting` (empty when unset):
// "auto" or empty shows a window in a graphical session and the terminal
// otherwise; "terminal" and "window" choose directly; anything else counts
// as "auto". --terminal and --window override the setting, the last one
// given winning; --speech=MODE chooses the speech mode (a mode it does not
// know is a bad option); --help and --version end the choosing at once; any
// other argument is a bad option.
StartChoice chooseStart(std::span<const std::string_view> args, std::string_view displaySetting,
                        GraphicalSession session);

// The text --help prints and the line --version prints, each ending in a
// line break.
std::string_view helpText();
std::string_view versionText();

// The exit status for a bad option.
inline constexpr int kBadOptionStatus = 2;

}  // namespace klovix
