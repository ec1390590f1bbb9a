#pragma once
// Included before every source of the web edition: the C++ library that
// comes with Debian's emscripten predates a few C++20 pieces that the
// compiler itself already has. Each stands in only where the library lacks
// it, and only for the forms the program uses.
#include <bit>
#include <charconv>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Floating-point to_chars and from_chars. Emscripten's C library has only the
// C locale, so printf and strtod read and write a point as these must.
namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format fmt,
                                int precision) {
  const char* format = fmt == chars_format::fixed        ? "%.*f"
                       : fmt == chars_format::scientific ? "%.*e"
                                                         : "%.*g";
  char buf[400];  // the longest fixed form of a double, 309 digits, and more
  const int n = std::snprintf(buf, sizeof buf, format, precision, value);
  if (n < 0 || n >= static_cast<int>(sizeof buf) || n > last - first) {
    return {last, errc::value_too_large};
  }
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc{}};
}

// A float widens to a double exactly, so its digits are the same.
inline to_chars_result to_chars(char* first, char* last, float value, chars_format fmt,
                                int precision) {
  return to_chars(first, last, static_cast<double>(value), fmt, precision);
}

namespace klovix_compat {

// The end of the longest decimal number at `first`, as from_chars takes it:
// an optional minus (no plus, no blanks), digits with an optional point and
// at least one digit, an optional exponent; or inf, infinity or nan.
inline const char* numberEnd(const char* first, const char* last) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const auto word = [&](const char* w) {
    const size_t n = std::strlen(w);
    if (static_cast<size_t>(last - p) < n) return false;
    for (size_t i = 0; i < n; ++i) {
      if ((p[i] | 0x20) != w[i]) return false;
    }
    p += n;
    return true;
  };
  if (word("infinity") || word("inf") || word("nan")) return p;
  const auto digit = [&](const char* q) { return q != last && *q >= '0' && *q <= '9'; };
  int digits = 0;
  while (digit(p)) ++p, ++digits;
  if (p != last && *p == '.') {
    ++p;
    while (digit(p)) ++p, ++digits;
  }
  if (digits == 0) return first;
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    if (digit(q)) {
      while (digit(q)) ++q;
      p = q;
    }
  }
  return p;
}

template <class T, class Parse>
from_chars_result parse(const char* first, const char* last, T& value, Parse parseText) {
  const char* end = numberEnd(first, last);
  if (end == first) return {first, errc::invalid_argument};
  const std::string text(first, end);
  errno = 0;
  const T parsed = parseText(text.c_str());
  // Like from_chars, a value too large or too small leaves `value` alone.
  if (errno == ERANGE) return {end, errc::result_out_of_range};
  value = parsed;
  return {end, errc{}};
}

}  // namespace klovix_compat

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return klovix_compat::parse(first, last, value,
                              [](const char* text) { return std::strtod(text, nullptr); });
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return klovix_compat::parse(first, last, value,
                              [](const char* text) { return std::strtof(text, nullptr); });
}

}  // namespace std
#endif

// Emscripten's fcntl knows the classic record locks but not the
// open-file-description ones, and fails them with EINVAL. In a page the
// program is the only one at its files, so the classic ones, which
// emscripten grants at once, stand in.
#include <fcntl.h>
#if defined(__EMSCRIPTEN__) && defined(F_OFD_SETLK)
#undef F_OFD_GETLK
#undef F_OFD_SETLK
#undef F_OFD_SETLKW
#define F_OFD_GETLK F_GETLK
#define F_OFD_SETLK F_SETLK
#define F_OFD_SETLKW F_SETLKW
#endif

// Emscripten's C library has no renameat2. Its one use, a rename that must
// not take the place of an existing file, is sound as a check and a rename:
// in a page no other program is at the files between the two.
#if defined(__EMSCRIPTEN__) && !defined(RENAME_NOREPLACE)
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#define RENAME_NOREPLACE (1 << 0)
inline int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if ((flags & ~static_cast<unsigned>(RENAME_NOREPLACE)) != 0) {
    errno = EINVAL;
    return -1;
  }
  struct stat existing {};
  if ((flags & RENAME_NOREPLACE) != 0 &&
      ::fstatat(toDir, to, &existing, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(fromDir, from, toDir, to);
}
#endif
