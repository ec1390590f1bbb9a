#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "present/window/window_display.hpp"

namespace klovix::testing {

// A window on one of SDL's video drivers that need no display server:
// "dummy" by default, which renders in software; KLOVIX_TEST_VIDEODRIVER can
// name another, such as "offscreen", which renders through EGL and so takes
// the GPU renderers' path.
class TestWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* driver = getenv("KLOVIX_TEST_VIDEODRIVER");
    setenv("SDL_VIDEODRIVER", driver != nullptr ? driver : "dummy", 1);
    std::string failure;
    window = WindowDisplay::open(&failure);
    ASSERT_TRUE(window) << failure;
  }
  void TearDown() override {
    window.reset();
    unsetenv("SDL_VIDEODRIVER");
  }

  std::unique_ptr<WindowDisplay> window;
};

}  // namespace klovix::testing
