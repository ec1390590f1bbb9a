/*
 * Checks that a renderer is classed by its name alone; "LLVM" and "Mesa" also occur in the names
 * of hardware renderers, so neither word can decide, and a null name counts as hardware.
 */
#include "present/window/window_output.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

TEST(WindowOutput, SoftwareRasterisersAreKnownByTheirGlRendererName) {
  struct Case {
    const char* renderer;
    bool software;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSoftwareRasteriser(c.renderer), c.software) << (c.renderer ? c.renderer : "null");
  }
}

}  // namespace
}  // namespace klovix
