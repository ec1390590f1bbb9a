// The reading of the speed file at every entry to the main menu, on the
// whole program: the input is the file's bytes. The program starts on the
// headless console and runs until its keys are used up at the main menu or
// in the speed menu.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/store/file_store.hpp"
#include "fuzz_support.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"
#include "shell/shell.hpp"
#include "shell/speed_table.hpp"

namespace {

using klovix::fuzzing::require;

constexpr const char* kSpeedFile = "KLOVIX10.MHZ";

// The speed the file holds, read as the shell reads it; 0 for none.
float speedIn(const std::string& directory) {
  klovix::FileStore files(directory);
  try {
    files.openInput(1, kSpeedFile);
    const float value = files.readNumberField(1);
    files.close(1);
    return klovix::lookupSpeed(value) ? value : 0;
  } catch (const klovix::Failure&) {
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  scratch.write(kSpeedFile, bytes);
  const float expected = speedIn(scratch.str());

  klovix::HeadlessDisplay display;
  klovix::HeadlessSpeaker speaker;
  klovix::HeadlessPrinterPort printer;
  // The title screen's key; then the keys run out at the first wait.
  display.type(" ");
  klovix::Console console(
      {display, display, speaker, klovix::BeepVia::TerminalBell, printer, scratch.str()});
  klovix::Shell shell(console, {}, 0.0);
  try {
    shell.run();
  } catch (const klovix::ProgramEnd& end) {
    require(end.exitStatus == klovix::HeadlessDisplay::kScriptEndStatus,
            "the program ends only when its keys run out");
  }

  const bool kept = std::filesystem::exists(std::filesystem::path(scratch.str()) / kSpeedFile);
  if (expected != 0) {
    require(kept && scratch.read(kSpeedFile) == bytes, "a file with a known speed is kept as is");
    require(shell.speed().speedMhz == expected, "the speed in force is the file's");
    require(console.textScreen().rowText(8).find("Speed = ") != std::string::npos,
            "the main menu shows the speed");
  } else {
    require(!kept, "a file without a known speed is deleted");
    require(shell.speed().speedMhz == 0, "no speed is in force before one is chosen");
  }
  scratch.empty();
  return 0;
}
