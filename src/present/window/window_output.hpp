#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "present/window/picture_scaler.hpp"
#include "present/window/window_layout.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace klovix {

// Brings the 640x400 picture to a window: scaled into the largest 4:3 area
// of the window's output (see pictureArea and PictureScaler), centred on
// black. Only what changed since the last time is scaled and sent again, so
// a blinking cursor costs a few cells, not the whole window.
//
// The path to the screen is chosen before the window exists, so the window
// is created once, with the flags that path needs:
//   - the window's own framebuffer (SDL's window surface, no renderer),
//     when there is no GPU or its GL driver is a software rasteriser, which
//     would only spend threads and memory on what the CPU does anyway;
//   - an SDL renderer on a real GPU, or the one SDL_RENDER_DRIVER names.
class WindowOutput {
 public:
  WindowOutput() = default;
  ~WindowOutput();
  WindowOutput(const WindowOutput&) = delete;
  WindowOutput& operator=(const WindowOutput&) = delete;

  // Chooses the path; the flags SDL_CreateWindow needs for it. Call after
  // SDL's video has started, before the window is created.
  std::uint32_t choosePath();
  // Readies the chosen path on `window`; false, with SDL's reason in
  // `failure`, when neither path works there.
  bool attach(SDL_Window* window, std::string* failure);

  // Shows `picture` (640x400, 0xRRGGBB), white laid over it at a third of
  // its strength while `flash` is set.
  void show(std::span<const std::uint32_t> picture, bool flash);
  // The next show sends everything again: the window was resized, uncovered,
  // or its device lost.
  void invalidate() { stale_ = true; }
  // The renderer's device was reset, taking its textures with it.
  void deviceReset();
  // Lets go of the renderer, before the window is destroyed.
  void detach();

  bool usesRenderer() const { return renderer_ != nullptr; }
  // What the window shows now, 0xRRGGBB row by row, and its size.
  std::vector<std::uint32_t> readShown(int& widthPx, int& heightPx);

 private:
  bool startRenderer(std::string* failure);
  bool rendererIsSoftware();
  void outputSize(int& widthPx, int& heightPx);
  // The picture's rectangles that differ from `shown_`, one band of text
  // rows at a time; `shown_` then holds the picture.
  std::vector<PixelRect> changedParts(std::span<const std::uint32_t> picture);
  void sendToSurface(const std::vector<PixelRect>& parts, bool flash, bool whole);
  void sendToRenderer(const std::vector<PixelRect>& parts, bool flash);
  void drawWithRenderer(bool flash);

  enum class Path { Framebuffer, Renderer };
  Path path_ = Path::Framebuffer;
  bool rendererNamed_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int textureW_ = 0;
  int textureH_ = 0;
  PictureScaler scaler_;
  PixelRect area_;
  int outputW_ = 0;
  int outputH_ = 0;
  std::vector<std::uint32_t> shown_;
  bool stale_ = true;
  bool flashShown_ = false;
  std::vector<std::uint32_t> row_;
};

// Whether an OpenGL renderer string names a software rasteriser.
bool isSoftwareRasteriser(const char* glRenderer);

}  // namespace klovix
