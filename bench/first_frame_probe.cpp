// Preloaded into the program by bench/window_session.py: writes the
// monotonic time of the window's first frame, in nanoseconds, to the file
// KLOVIX_FIRST_FRAME_FILE names, and passes every call on to SDL.
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace {

bool reported = false;

// SDL is not in the global scope (the window module loads it for itself), so
// RTLD_NEXT would not find it; by the time it is called, it is loaded.
template <class Function>
Function* next(const char* name) {
  void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD);
  return reinterpret_cast<Function*>(dlsym(sdl, name));
}

void report() {
  if (reported) return;
  reported = true;
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const char* path = getenv("KLOVIX_FIRST_FRAME_FILE");
  FILE* file = path ? fopen(path, "w") : nullptr;
  if (!file) return;
  fprintf(file, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fclose(file);
}

}  // namespace

extern "C" {

int SDL_UpdateWindowSurface(void* window) {
  const int result = next<int(void*)>("SDL_UpdateWindowSurface")(window);
  report();
  return result;
}

int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
  const int result =
      next<int(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects")(window, rects, count);
  report();
  return result;
}

void SDL_RenderPresent(void* renderer) {
  next<void(void*)>("SDL_RenderPresent")(renderer);
  report();
}

}  // extern "C"
