#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "console/speech.hpp"
#include "startup/warnings.hpp"

namespace klovix {

// What the program does when started.
enum class StartAction { Run, ShowHelp, ShowVersion, BadOption };

// Where to show the program: the terminal, or a window.
enum class Presentation { Terminal, Window };

// What the options of the full screen ask for.
struct ProgramOptions {
  StartAction action = StartAction::Run;
  // --terminal or --window, the last one given; none without either.
  std::optional<Presentation> presentation;
  // --speech=MODE, which overrides KLOVIX_SPEECH; none without it.
  std::optional<SpeechMode> speech;
};

// Reads `args`, the command line without the program's name: --help and
// --version end the reading at once; --speech=MODE with a mode it does not
// know, and any other argument, are a bad option, with the line that
// explains the refusal in `warnings`.
ProgramOptions readProgramOptions(std::span<const std::string_view> args, Warnings& warnings);

// The text --help prints and the line --version prints, each ending in a
// line break.
std::string_view helpText();
std::string_view versionText();

// The exit status for a bad option.
inline constexpr int kBadOptionStatus = 2;

// The end of a start that does not run the program: --help and --version
// write their text to standard output; a bad option, already told, ends
// with kBadOptionStatus. Returns the exit status.
int endWithoutRunning(StartAction action);

}  // namespace klovix
