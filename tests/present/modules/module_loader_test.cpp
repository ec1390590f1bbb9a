/*
 * Checks how backend modules are found in a list of directories, loaded, and asked for their
 * entries, and what is reported when a step fails. The lookup tests use a scratch directory with
 * an empty or broken file in place of a module, while the others load the real modules from the
 * build directory. Failures reach the caller through a problem string, or collect in
 * BackendModules until takeProblems() hands them over.
 */
#include "present/modules/module_loader.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/printer_port.hpp"
#include "present/modules/module_proxies.hpp"

namespace klovix {
namespace {

namespace fs = std::filesystem;

class BackendModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("klovix_modules_" + std::to_string(getpid()));
    fs::create_directories(dir_ / "bin");
    fs::create_directories(dir_ / "lib");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(BackendModulesTest, FindsAModuleInTheFirstDirectoryThatHasIt) {
  // An empty file will do, since find() looks for the file without loading it.
  std::ofstream(dir_ / "lib" / "klovix-test.so") << "";
  const BackendModules modules({dir_ / "bin", dir_ / "lib"});
  std::string problem;
  EXPECT_EQ(modules.find("klovix-test.so", problem), dir_ / "lib" / "klovix-test.so");
  EXPECT_EQ(modules.find("klovix-other.so", problem), fs::path());
  EXPECT_EQ(problem, "klovix-other.so is not installed (looked in " + (dir_ / "bin").string() +
                         " or " + (dir_ / "lib").string() + ")");
}

TEST_F(BackendModulesTest, SearchesBesideTheProgramThenTheInstalledPlace) {
  const auto dirs = BackendModules::besideProgram("../lib/klovix");
  const fs::path program = fs::read_symlink("/proc/self/exe");
  ASSERT_EQ(dirs.size(), 2u);
  EXPECT_EQ(dirs[0], program.parent_path());
  // Paths compare by their text, so the ".." must already be resolved: a program in /usr/bin gives
  // /usr/lib/klovix, not /usr/bin/../lib/klovix.
  EXPECT_EQ(dirs[1], (program.parent_path().parent_path() / "lib" / "klovix"));
}

TEST_F(BackendModulesTest, AModuleThatCannotBeLoadedSaysWhy) {
  std::ofstream(dir_ / "bin" / "klovix-broken.so") << "not a shared object";
  BackendModules modules({dir_ / "bin"});
  std::string problem;
  EXPECT_EQ(modules.entry("klovix-broken.so", "anything", problem), nullptr);
  // The start alone is compared, because the reason after it comes from the system's loader.
  EXPECT_TRUE(problem.starts_with("cannot load " + (dir_ / "bin" / "klovix-broken.so").string()))
      << problem;
}

// The real modules of this build: their entries make working backends.
TEST_F(BackendModulesTest, BuiltModulesHandOutTheirBackends) {
  BackendModules modules({KLOVIX_MODULE_BUILD_DIR});
  std::string problem;
  EXPECT_NE(modules.entry(kCupsModule, kMakeCupsPortEntry, problem), nullptr) << problem;
  EXPECT_EQ(modules.entry(kCupsModule, "klovixNoSuchEntry", problem), nullptr);
  EXPECT_EQ(problem, "klovix-cups.so has no klovixNoSuchEntry");

  // SDL's dummy drivers let the window and the speaker open on a machine without a display or
  // sound card.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string failure;
  EXPECT_NE(openWindowModule(modules, &failure), nullptr) << failure;
  unsetenv("SDL_VIDEODRIVER");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_NE(openSdlSpeakerModule(modules), nullptr);
  unsetenv("SDL_AUDIODRIVER");
  // The missing entry above was reported through its string alone and left nothing here.
  EXPECT_TRUE(modules.takeProblems().empty());
}

// Without its module a CUPS printer is one that is not on, and the user is
// told once why.
TEST_F(BackendModulesTest, MissingModulesAreRememberedOnceEach) {
  BackendModules modules({dir_ / "bin"});
  ModuleCupsPrinterPort port(modules, "");
  // The port can be built without its module; the lack shows as a failed write when it is used.
  EXPECT_EQ(port.check(), PrinterStatus::WriteFailure);
  EXPECT_EQ(port.submit("WEEK1", "LINE\r\n"), PrinterStatus::WriteFailure);
  modules.remember(missingCupsModule(modules));
  EXPECT_EQ(openSdlSpeakerModule(modules), nullptr);
  EXPECT_EQ(missingSoundModule(BackendModules({KLOVIX_MODULE_BUILD_DIR})), "");
  const std::vector<std::string> problems = modules.takeProblems();
  // Two uses of the port and one remember() still leave a single line about printing, followed by
  // the one about sound.
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_TRUE(
      problems[0].starts_with("printing will fail as with a printer that is not on: "
                              "klovix-cups.so is not installed"))
      << problems[0];
  EXPECT_TRUE(problems[1].starts_with("no sound: klovix-sdl-sound.so is not installed"))
      << problems[1];
  // Taking the problems empties the list, so the user is not told again.
  EXPECT_TRUE(modules.takeProblems().empty());
}

}  // namespace
}  // namespace klovix
