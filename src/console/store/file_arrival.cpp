#include "console/store/file_arrival.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace klovix {

#ifdef __EMSCRIPTEN__

// The page's class keeper answers; without one (no page, the browser's own
// class) nothing is ever on its way. The check runs without suspending the
// program, so only a wait that is needed costs a suspension.
// JavaScript inside: clang-format would split its === and !==.
// clang-format off
EM_JS(int, klovix_files_here, (const char* path, const char* pattern), {
  const klass = typeof klovixPage === 'undefined' ? null : klovixPage.klass;
  if (!klass || !klass.ready) return 1;
  return klass.ready(UTF8ToString(path), pattern ? UTF8ToString(pattern) : null) ? 1 : 0;
});

EM_ASYNC_JS(void, klovix_await_files, (const char* path, const char* pattern), {
  await klovixPage.klass.need(UTF8ToString(path), pattern ? UTF8ToString(pattern) : null);
});
// clang-format on

void awaitFile(const std::string& diskPath) {
  if (klovix_files_here(diskPath.c_str(), nullptr) == 0) {
    klovix_await_files(diskPath.c_str(), nullptr);
  }
}

void awaitFiles(const std::string& directory, std::string_view diskPattern) {
  const std::string pattern(diskPattern);
  if (klovix_files_here(directory.c_str(), pattern.c_str()) == 0) {
    klovix_await_files(directory.c_str(), pattern.c_str());
  }
}

#else

void awaitFile(const std::string& /*diskPath*/) {}
void awaitFiles(const std::string& /*directory*/, std::string_view /*diskPattern*/) {}

#endif

}  // namespace klovix
