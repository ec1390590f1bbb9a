#include "console/store/file_arrival.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <algorithm>
#endif

namespace klovix {

#ifdef __EMSCRIPTEN__

// The page's class answers; without one nothing is ever on its way. The
// checks run without suspending the program, so only a wait that is needed
// costs a suspension.
// JavaScript inside: clang-format would split its === and !==.
// clang-format off
EM_JS(int, klovix_file_here, (const char* path), {
  const klass = typeof klovixPage === 'undefined' ? null : klovixPage.klass;
  return !klass || !klass.ready || klass.ready(UTF8ToString(path)) ? 1 : 0;
});

EM_ASYNC_JS(void, klovix_await_file, (const char* path), {
  await klovixPage.klass.need(UTF8ToString(path));
});

// The names on their way, one a line, into `out` when it holds `capacity`
// bytes with the terminating zero; returns the bytes they need without it.
EM_JS(int, klovix_files_coming, (const char* directory, const char* pattern, char* out, int capacity), {
  const klass = typeof klovixPage === 'undefined' ? null : klovixPage.klass;
  if (!klass || !klass.coming) return 0;
  const text = klass.coming(UTF8ToString(directory), UTF8ToString(pattern)).join('\n');
  const bytes = lengthBytesUTF8(text);
  if (bytes < capacity) stringToUTF8(text, out, capacity);
  return bytes;
});
// clang-format on

void awaitFile(const std::string& diskPath) {
  if (klovix_file_here(diskPath.c_str()) == 0) klovix_await_file(diskPath.c_str());
}

std::vector<std::string> filesOnTheirWay(const std::string& directory,
                                         std::string_view diskPattern) {
  const std::string pattern(diskPattern);
  std::string text;
  // The list can grow between the two calls: asked again until it fits.
  for (int needed = klovix_files_coming(directory.c_str(), pattern.c_str(), nullptr, 0);;) {
    if (needed == 0) return {};
    text.assign(static_cast<std::size_t>(needed) + 1, '\0');
    const int now =
        klovix_files_coming(directory.c_str(), pattern.c_str(), text.data(), needed + 1);
    if (now <= needed) {
      text.resize(static_cast<std::size_t>(now));
      break;
    }
    needed = now;
  }
  std::vector<std::string> names;
  if (text.empty()) return names;
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    names.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return names;
}

#else

void awaitFile(const std::string& /*diskPath*/) {}

std::vector<std::string> filesOnTheirWay(const std::string& /*directory*/,
                                         std::string_view /*diskPattern*/) {
  return {};
}

#endif

}  // namespace klovix
