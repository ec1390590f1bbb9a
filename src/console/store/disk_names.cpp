/*
 * Converts names between the store's one-byte characters and UTF-8, using one table of forms in
 * both directions. Writing looks a byte up by its value, while reading tries the table's forms at
 * the current position, so both directions agree by construction. The platform chooses at the end
 * of the file whether names on disk go through this conversion or pass unchanged.
 */
#include "console/store/disk_names.hpp"

#include <array>
#include <cstdint>

#include "console/cp437.hpp"

namespace klovix {
namespace {

constexpr int kFirstMapped = 127;

// The UTF-8 of each byte from 127 on, worked out once; reading a name back
// compares against these, so only the exact forms utf8Name makes are taken.
const std::array<std::string, 256 - kFirstMapped>& mappedForms() {
  static const auto kForms = [] {
    std::array<std::string, 256 - kFirstMapped> made;
    for (int b = kFirstMapped; b < 256; ++b) {
      appendUtf8(made[static_cast<std::size_t>(b - kFirstMapped)],
                 cp437ToUnicode(static_cast<std::uint8_t>(b)));
    }
    return made;
  }();
  return kForms;
}

}  // namespace

std::string utf8Name(std::string_view name) {
  std::string out;
  // Only a first estimate: box-drawing characters, for instance, take three bytes each, and the
  // string then grows.
  out.reserve(name.size() * 2);
  for (const char c : name) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < kFirstMapped) {
      out += c;
    } else {
      out += mappedForms()[byte - kFirstMapped];
    }
  }
  return out;
}

std::optional<std::string> nameFromUtf8(std::string_view utf8) {
  std::string name;
  std::size_t at = 0;
  while (at < utf8.size()) {
    const auto byte = static_cast<std::uint8_t>(utf8[at]);
    if (byte < kFirstMapped) {
      name += utf8[at++];
      continue;
    }
    // No character's UTF-8 begins another's, so the order in which the forms are tried does not
    // matter. A match moves on by the whole form, two bytes for "é".
    const std::string_view rest = utf8.substr(at);
    bool found = false;
    for (int b = kFirstMapped; b < 256 && !found; ++b) {
      const std::string& form = mappedForms()[static_cast<std::size_t>(b - kFirstMapped)];
      if (rest.starts_with(form)) {
        name += static_cast<char>(b);
        at += form.size();
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  return name;
}

#ifdef __EMSCRIPTEN__
std::string diskName(std::string_view storeName) { return utf8Name(storeName); }
std::optional<std::string> nameOnDisk(std::string_view diskName) { return nameFromUtf8(diskName); }
#else
std::string diskName(std::string_view storeName) { return std::string(storeName); }
std::optional<std::string> nameOnDisk(std::string_view diskName) { return std::string(diskName); }
#endif

}  // namespace klovix
