#pragma once
// Included before every source of the web edition: the C++ library that
// comes with Debian's emscripten predates a few C++20 pieces that the
// compiler itself already has.
#include <bit>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
