#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "present/window/window_display.hpp"

namespace klovix::testing {

// A window on SDL's offscreen video driver, which needs no display server
// and draws into memory, so the tests run anywhere.
class OffscreenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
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
