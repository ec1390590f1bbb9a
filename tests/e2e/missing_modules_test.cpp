#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "process.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

namespace fs = std::filesystem;

// The program copied where none of its modules are: each one the settings
// need is named on standard error before the screen is taken; sound and
// printing go on without theirs, and a window asked for is refused.
TEST(MissingModulesTest, EachMissingModuleIsNamedAtStart) {
  const fs::path dir = fs::temp_directory_path() / ("klovix_alone_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path program = dir / "klovix";
  fs::copy_file(TmuxSession::programPath(), program);
  const ProcessResult result = runProcess(
      {program.string()}, {"KLOVIX_DISPLAY=window", "KLOVIX_SOUND=auto", "KLOVIX_PRINTER="});
  fs::remove_all(dir);
  const std::string looked = "is not installed (looked in " + dir.string() + " or " +
                             dir.parent_path().string() + "/lib/klovix)";
  EXPECT_NE(result.err.find("klovix: cannot open a window (klovix-window.so " + looked +
                            "); --terminal shows KLOVIX in this terminal\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("klovix: no sound: klovix-sdl-sound.so " + looked + "\n"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("klovix: printing will fail as with a printer that is not on: "
                            "klovix-cups.so " +
                            looked + "\n"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.exitStatus, 2);
}

}  // namespace
}  // namespace klovix::e2e
