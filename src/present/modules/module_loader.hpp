#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// The backends that need large libraries (the window and the audio device on
// SDL2, the print queue on libcups) are modules of their own, opened only
// when first needed, so that a session that never uses them never loads
// those libraries. A module stays loaded to the end of the program: objects
// it made may live that long.
//
class BackendModules {
 public:
  // Searches `dirs` in order.
  explicit BackendModules(std::vector<std::filesystem::path> dirs) : dirs_(std::move(dirs)) {}

  // The directories of an installed or a built copy: the one the program
  // is in, then `relativeDir` from it (../lib/klovix for an installed copy).
  static std::vector<std::filesystem::path> besideProgram(std::string_view relativeDir);

  // Where module `file` is; empty, with the reason in `problem`, when it is
  // in none of the directories. Only looks; loads nothing.
  std::filesystem::path find(std::string_view file, std::string& problem) const;

  // The entry point `symbol` of module `file`, loading the module on the
  // first call; nullptr, with the reason in `problem`, when the module or a
  // library it needs is missing.
  void* entry(std::string_view file, const char* symbol, std::string& problem);

  // Keeps a line for the user about a backend that could not be had (the
  // same line only once, an empty one never); takeProblems hands over those not yet taken, so
  // that the program can show them when the screen is its own to write to.
  void remember(std::string problem);
  std::vector<std::string> takeProblems();

  template <class Function>
  Function* entryAs(std::string_view file, const char* symbol, std::string& problem) {
    return reinterpret_cast<Function*>(entry(file, symbol, problem));
  }

 private:
  std::vector<std::filesystem::path> dirs_;
  // dlopen itself is thread-safe; this keeps the members whole when the
  // audio device's opening thread loads its module beside the program's.
  std::mutex mutex_;
  std::map<std::string, void*, std::less<>> loaded_;
  std::vector<std::string> problems_;
  std::size_t problemsTaken_ = 0;
};

// The modules' file names and entry points. Each entry is extern "C" and
// hands over an object of the interface it implements; the caller owns it.
inline constexpr std::string_view kWindowModule = "klovix-window.so";
inline constexpr const char* kOpenWindowEntry = "klovixOpenWindow";
inline constexpr std::string_view kSdlSoundModule = "klovix-sdl-sound.so";
inline constexpr const char* kOpenSdlSpeakerEntry = "klovixOpenSdlSpeaker";
inline constexpr std::string_view kCupsModule = "klovix-cups.so";
inline constexpr const char* kMakeCupsPortEntry = "klovixMakeCupsPrinterPort";

}  // namespace klovix
