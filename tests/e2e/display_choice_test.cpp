#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.hpp"
#include "program_steps.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

// A display nothing listens on, and a runtime directory with no Wayland
// socket in it, so that no display server answers.
class NoDisplayServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = (std::filesystem::temp_directory_path() / "klovix-xdg-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    // Kept after mkdtemp has filled in the name, so TearDown removes the directory that was really
    // made.
    runtimeDir_ = dir;
  }
  void TearDown() override { std::filesystem::remove_all(runtimeDir_); }

  std::vector<std::string> environment(const std::string& displaySetting) const {
    return {"DISPLAY=:97", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=" + runtimeDir_.string(),
            "KLOVIX_DISPLAY=" + displaySetting, "KLOVIX_SOUND=none"};
  }

  std::filesystem::path runtimeDir_;
};

TEST_F(NoDisplayServerTest, AskedForWindowEndsWithOneLineAndStatusTwo) {
  // The window is asked for in two ways: by the KLOVIX_DISPLAY setting alone, and by the --window
  // option while that setting says auto, so the option has to win.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{TmuxSession::programPath()},
        std::vector<std::string>{TmuxSession::programPath(), "--window"}}) {
    const ProcessResult result =
        runProcess(args, environment(args.size() == 1 ? "window" : "auto"));
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.err,
              "klovix: cannot open a window (no graphical display answers); --terminal shows "
              "KLOVIX in this terminal\n");
    // The message belongs on the error stream, so ordinary output must stay empty.
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(NoDisplayServerTest, AutoFallsBackToTheTerminal) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SessionOptions options = quickSession();
  options.environment = environment("auto");
  TmuxSession session(options);
  EXPECT_TRUE(passTheTitle(session));
  session.sendKeys({"0"});
  EXPECT_EQ(session.waitForExit(), 0);
}

// Keys typed while the program was still being built or started must not
// pass the title screen or choose from the menu.
TEST(TypeAheadTest, KeysTypedBeforeTheStartAreDiscarded) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  SessionOptions options = quickSession();
  options.commandLine = "sleep 1; '" + TmuxSession::programPath() + "'";
  TmuxSession session(options);
  session.sendKeys({"Enter", "Enter", "2"});
  // Keys are taken in order: kept, the early ones would pass the title and
  // choose 2 before the keys below come, which would then be typed into
  // 2's question instead of choosing 1.
  ASSERT_TRUE(passTheTitle(session));
  session.sendKeys({"1"});
  EXPECT_TRUE(waitForNamePrompt(session, "Enter NAME of File you want to ( MAKE ) ? "));
}

}  // namespace
}  // namespace klovix::e2e
