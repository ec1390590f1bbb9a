#include "present/web/web_word_hasher.hpp"

#include <emscripten.h>

// JavaScript inside: clang-format would split its === and !==.
// clang-format off
// PBKDF2-HMAC-SHA256 of the `wordSize` bytes at `word` with the salt at
// `salt` into the `outSize` bytes at `out`: 0, or -1 where the page has no
// crypto.subtle (no secure context), -2 when the browser refuses.
EM_ASYNC_JS(int, klovix_pbkdf2, (const unsigned char* word, int wordSize, const unsigned char* salt,
                                 int saltSize, int iterations, unsigned char* out, int outSize), {
  const subtle = globalThis.crypto && globalThis.crypto.subtle;
  if (!subtle) return -1;
  try {
    const key = await subtle.importKey('raw', HEAPU8.slice(word, word + wordSize), 'PBKDF2', false,
                                       ['deriveBits']);
    const bits = await subtle.deriveBits({ name: 'PBKDF2', hash: 'SHA-256', iterations,
                                           salt: HEAPU8.slice(salt, salt + saltSize) },
                                         key, outSize * 8);
    // The memory may have grown meanwhile: HEAPU8 is looked up again.
    HEAPU8.set(new Uint8Array(bits), out);
    return 0;
  } catch (err) {
    return -2;
  }
});

// `size` random bytes at `out`: 0, or -1 without the browser's generator.
EM_JS(int, klovix_random_bytes, (unsigned char* out, int size), {
  if (!globalThis.crypto || !globalThis.crypto.getRandomValues) return -1;
  globalThis.crypto.getRandomValues(HEAPU8.subarray(out, out + size));
  return 0;
});
// clang-format on

namespace klovix {

bool WebWordHasher::derive(std::string_view word, std::span<const unsigned char> salt,
                           std::uint32_t iterations, std::span<unsigned char> out) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
  const int result = klovix_pbkdf2(bytes, static_cast<int>(word.size()), salt.data(),
                                   static_cast<int>(salt.size()), static_cast<int>(iterations),
                                   out.data(), static_cast<int>(out.size()));
  if (result == -1) setProblem("the page must be opened over https to check the word");
  if (result == -2) setProblem("the browser could not make the word's hash");
  return result == 0;
}

bool WebWordHasher::randomBytes(std::span<unsigned char> out) {
  if (klovix_random_bytes(out.data(), static_cast<int>(out.size())) == 0) return true;
  setProblem("the browser has no random bytes for the salt");
  return false;
}

}  // namespace klovix
