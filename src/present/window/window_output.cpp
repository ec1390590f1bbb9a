/*
 * Puts a picture into an SDL window by one of two paths: pixels written by the CPU into the window
 * surface, or a streaming texture drawn by a renderer. choosePath runs before the window is
 * created and attach after it; attach may still change the path, and from then on a non-null
 * renderer_ tells the methods which one is in force. show compares each picture with shown_,
 * scales the parts that differ and hands them to sendToSurface or sendToRenderer. stale_ overrides
 * that comparison and forces a complete send.
 */
#include "present/window/window_output.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace klovix {

namespace {

// The flash lays white over the picture at about a third of its strength.
constexpr std::uint32_t kFlashAlpha = 80;
// Changes are looked for in bands of one 80-column text row.
constexpr int kBandPx = 16;
constexpr std::uint32_t kGlGetRenderer = 0x1F01;  // GL_RENDERER

// The error_code form of the iterator gives an empty range when /dev/dri cannot be opened, so a
// system without that directory counts as having no render node instead of throwing.
bool hasRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

// Moves each channel 80/255 of its way to white; the 127 rounds to nearest. A channel of 100 gives
// 100 + (155 * 80 + 127) / 255 = 149, 0 gives 80, and 255 stays 255. The top byte comes out as 0.
std::uint32_t flashed(std::uint32_t rgb) {
  const auto channel = [rgb](int shift) {
    const std::uint32_t c = (rgb >> shift) & 0xFF;
    return (c + ((0xFF - c) * kFlashAlpha + 127) / 0xFF) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

void fail(std::string* failure) {
  if (failure != nullptr) *failure = SDL_GetError();
}

}  // namespace

// Looks for the names anywhere in the string, since drivers add versions and other details around
// them. A null string counts as not software.
bool isSoftwareRasteriser(const char* glRenderer) {
  if (glRenderer == nullptr) return false;
  const std::string_view name = glRenderer;
  for (std::string_view software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (name.find(software) != std::string_view::npos) return true;
  }
  return false;
}

WindowOutput::~WindowOutput() { detach(); }

// The texture goes first, because destroying a renderer also frees its textures. The pointers are
// cleared so that a second call, such as the destructor's after an explicit detach, does nothing,
// and show returns at once.
void WindowOutput::detach() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

std::uint32_t WindowOutput::choosePath() {
  // The window's framebuffer as it is; SDL would otherwise put an OpenGL
  // renderer behind it, with the same cost as choosing one here.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  // An empty hint counts as unset, so the checks for a GPU still run.
  rendererNamed_ = driver != nullptr && *driver != '\0';
  const char* video = SDL_GetCurrentVideoDriver();
  // SDL's dummy video driver has no OpenGL, and creating a window with the OpenGL flag would fail
  // there.
  const bool noGl = video != nullptr && std::string_view(video) == "dummy";
  if (rendererNamed_) {
    // A named driver skips the GPU checks. "software" in any case of letters becomes the
    // framebuffer path, any other name the renderer path.
    path_ = SDL_strcasecmp(driver, "software") == 0 ? Path::Framebuffer : Path::Renderer;
  } else {
    const char* forcedSoftware = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    const bool software = forcedSoftware != nullptr && *forcedSoftware != '\0' &&
                          std::string_view(forcedSoftware) != "0";
    // Without a render node there is no GPU, and GL would be llvmpipe.
    path_ = !noGl && !software && hasRenderNode() ? Path::Renderer : Path::Framebuffer;
  }
  // Every GL renderer of SDL2 needs an OpenGL window; asking for one now
  // saves SDL from creating the window again.
  return path_ == Path::Renderer && !noGl ? SDL_WINDOW_OPENGL : 0;
}

bool WindowOutput::attach(SDL_Window* window, std::string* failure) {
  window_ = window;
  if (path_ == Path::Renderer) {
    // A renderer that was named is kept even when it turns out to be software. A failed start may
    // leave text in `failure` although attach then succeeds with the surface, so the text counts
    // only when attach returns false.
    if (startRenderer(failure) && (rendererNamed_ || !rendererIsSoftware())) return true;
    // The renderer must be gone before the window surface is asked for, as SDL does not let a
    // window use both.
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  path_ = Path::Framebuffer;
  if (SDL_GetWindowSurface(window_) != nullptr) return true;
  // A video driver without a framebuffer of its own (Wayland's) needs a
  // renderer, whatever it is.
  path_ = Path::Renderer;
  return startRenderer(failure);
}

bool WindowOutput::startRenderer(std::string* failure) {
  // No vertical sync: show() runs before every pause of an animation, and
  // waiting for the display there would stretch the animation.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) fail(failure);
  // Nothing has been drawn through this renderer yet, so the next show must send the whole
  // picture.
  stale_ = true;
  return renderer_ != nullptr;
}

// Renderer information that cannot be read counts as software, which sends attach on to the
// framebuffer. Only SDL's OpenGL renderers need the further look at the driver's own string,
// because llvmpipe and its like do not show in SDL's flags.
bool WindowOutput::rendererIsSoftware() {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0) return true;
  if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return true;
  if (info.name == nullptr || !std::string_view(info.name).starts_with("opengl")) return false;
  using GetString = const unsigned char* (*)(unsigned);
  // glGetString answers for the current GL context, so this check belongs straight after
  // startRenderer has created one.
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  return isSoftwareRasteriser(reinterpret_cast<const char*>(getString(kGlGetRenderer)));
}

// With texture_ null, sendToRenderer builds a new one and fills it completely; stale_ makes show
// get that far even when the picture has not changed.
void WindowOutput::deviceReset() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  stale_ = true;
}

void WindowOutput::outputSize(int& widthPx, int& heightPx) {
  widthPx = 0;
  heightPx = 0;
  if (renderer_ != nullptr) {
    SDL_GetRendererOutputSize(renderer_, &widthPx, &heightPx);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    widthPx = surface->w;
    heightPx = surface->h;
  }
}

void WindowOutput::show(std::span<const std::uint32_t> picture, bool flash) {
  if (window_ == nullptr) return;
  int w = 0;
  int h = 0;
  outputSize(w, h);
  // The size is compared on every call, so a resize is noticed even without invalidate. The scaler
  // must have its new size before anything is scaled below.
  if (w != outputW_ || h != outputH_) {
    outputW_ = w;
    outputH_ = h;
    area_ = pictureArea(w, h);
    scaler_.resize(area_.w, area_.h);
    stale_ = true;
  }
  const PixelRect whole{0, 0, area_.w, area_.h};
  std::vector<PixelRect> parts;
  if (stale_) {
    // This also gives shown_ its size the first time; changedParts reads it without a check and
    // relies on stale_ starting out true.
    shown_.assign(picture.begin(), picture.end());
    scaler_.scale(picture, whole);
    parts.push_back(whole);
  } else {
    for (const PixelRect& changed : changedParts(picture)) {
      const PixelRect out = scaler_.outputRectOf(changed);
      scaler_.scale(picture, out);
      parts.push_back(out);
    }
    // A change of flash alters the whole picture area on screen, so all of it is sent. Only the
    // changed bands needed scaling, because the scaler's pixels never contain the flash.
    if (flash != flashShown_) parts.assign(1, whole);
  }
  if (parts.empty()) return;
  if (renderer_ != nullptr) {
    sendToRenderer(parts, flash);
  } else {
    sendToSurface(parts, flash, stale_);
  }
  stale_ = false;
  flashShown_ = flash;
}

// Narrows each band to the columns between its leftmost and rightmost difference over all 16 rows.
// If one row differs at column 8 and another at column 100, left is 8 and right is 101, giving a
// rectangle 93 wide. The 400 rows make exactly 25 bands, so no band reaches past the picture.
std::vector<PixelRect> WindowOutput::changedParts(std::span<const std::uint32_t> picture) {
  std::vector<PixelRect> parts;
  for (int top = 0; top < kPictureHeightPx; top += kBandPx) {
    int left = kPictureWidthPx;
    int right = 0;
    for (int y = top; y < top + kBandPx; ++y) {
      const std::uint32_t* now = picture.data() + std::size_t(y) * kPictureWidthPx;
      const std::uint32_t* was = shown_.data() + std::size_t(y) * kPictureWidthPx;
      int x = 0;
      while (x < left && now[x] == was[x]) ++x;
      left = std::min(left, x);
      // x gets this far only while no difference has been found in the band and this row has none
      // either. Once left is smaller, an unchanged row stops at left, and the scan from the right
      // then ends at right without moving it.
      if (x == kPictureWidthPx) continue;
      int end = kPictureWidthPx;
      while (end > right && now[end - 1] == was[end - 1]) --end;
      right = std::max(right, end);
    }
    if (left >= right) continue;
    // Columns outside left to right are already equal, so copying just these brings shown_ up to
    // date.
    for (int y = top; y < top + kBandPx; ++y) {
      const std::size_t at = std::size_t(y) * kPictureWidthPx + left;
      std::copy_n(picture.data() + at, right - left, shown_.data() + at);
    }
    parts.push_back({left, top, right - left, kBandPx});
  }
  return parts;
}

void WindowOutput::sendToSurface(const std::vector<PixelRect>& parts, bool flash, bool whole) {
  // Fetched anew each time, because SDL replaces the surface when the window is resized.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  // The parts never cover the borders around the picture, so a complete send has to blacken them
  // here.
  if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const Uint32 format = surface->format->format;
  // Both formats keep red, green and blue where the scaled pixels have them, so rows can be copied
  // as they are; other formats are converted row by row.
  const bool direct = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
  const std::uint32_t* scaled = scaler_.pixels().data();
  std::vector<SDL_Rect> rects;
  for (const PixelRect& part : parts) {
    row_.resize(static_cast<std::size_t>(part.w));
    for (int y = part.y; y < part.y + part.h; ++y) {
      const std::uint32_t* from = scaled + std::size_t(y) * area_.w + part.x;
      // The flash goes into row_ and not into the scaler's pixels, which must stay plain for when
      // the flash ends.
      if (flash) {
        std::transform(from, from + part.w, row_.begin(), flashed);
        from = row_.data();
      }
      auto* to = static_cast<unsigned char*>(surface->pixels) +
                 std::size_t(area_.y + y) * surface->pitch +
                 std::size_t(area_.x + part.x) * surface->format->BytesPerPixel;
      if (direct) {
        std::memcpy(to, from, std::size_t(part.w) * sizeof(std::uint32_t));
      } else {
        SDL_ConvertPixels(part.w, 1, SDL_PIXELFORMAT_RGB888, from, part.w * 4, format, to,
                          surface->pitch);
      }
    }
    rects.push_back({area_.x + part.x, area_.y + part.y, part.w, part.h});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  // The black fill reached beyond the listed rectangles, so the entire window has to be updated.
  if (whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  }
}

void WindowOutput::sendToRenderer(const std::vector<PixelRect>& parts, bool flash) {
  // The texture has the size of the scaled picture and holds it without the flash. SDL refuses
  // textures of size 0, hence the minimum of 1 at creation.
  if (texture_ == nullptr || textureW_ != area_.w || textureH_ != area_.h) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 std::max(area_.w, 1), std::max(area_.h, 1));
    textureW_ = area_.w;
    textureH_ = area_.h;
    if (texture_ == nullptr) return;
    // A new texture's contents are undefined, so it is filled completely, whatever the parts say.
    const SDL_Rect all{0, 0, area_.w, area_.h};
    SDL_UpdateTexture(texture_, &all, scaler_.pixels().data(), area_.w * 4);
  } else {
    for (const PixelRect& part : parts) {
      const SDL_Rect rect{part.x, part.y, part.w, part.h};
      SDL_UpdateTexture(texture_, &rect,
                        scaler_.pixels().data() + std::size_t(part.y) * area_.w + part.x,
                        area_.w * 4);
    }
  }
  drawWithRenderer(flash);
  SDL_RenderPresent(renderer_);
}

// Redraws the complete frame from the texture, since the back buffer cannot be relied on after a
// present. Clearing gives the black borders, and the flash is a white rectangle blended at the
// same alpha that flashed() uses.
void WindowOutput::drawWithRenderer(bool flash) {
  const SDL_Rect dest{area_.x, area_.y, area_.w, area_.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, SDL_ALPHA_OPAQUE);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  if (flash) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, kFlashAlpha);
    SDL_RenderFillRect(renderer_, &dest);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  }
}

// The size is the one the last show found; before the first show it is 0 by 0 and the result is
// empty.
std::vector<std::uint32_t> WindowOutput::readShown(int& widthPx, int& heightPx) {
  widthPx = outputW_;
  heightPx = outputH_;
  std::vector<std::uint32_t> pixels(std::size_t(outputW_) * outputH_);
  if (pixels.empty()) return pixels;
  if (renderer_ != nullptr) {
    // What a present leaves behind is undefined; draw it once more to read.
    drawWithRenderer(flashShown_);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), outputW_ * 4);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SDL_ConvertPixels(outputW_, outputH_, surface->format->format, surface->pixels, surface->pitch,
                      SDL_PIXELFORMAT_RGB888, pixels.data(), outputW_ * 4);
  }
  // Drops the top byte, which may hold alpha or filler, so that pixels compare equal to 0xRRGGBB
  // values.
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

}  // namespace klovix
