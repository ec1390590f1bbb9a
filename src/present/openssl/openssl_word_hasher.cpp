/*
 * Makes and checks salted word hashes with functions looked up in libcrypto at run time. derive,
 * randomBytes and sameBytes each ask library() first, which loads the library on the first call
 * and remembers the outcome; when it cannot be had, they return false. The reason for a failed
 * load or computation goes out through setProblem.
 */
#include "present/openssl/openssl_word_hasher.hpp"

#include <dlfcn.h>

#include <climits>
#include <string>

namespace klovix {
namespace {

constexpr const char* kLibraryName = "libcrypto.so.3";

}  // namespace

// The library stays loaded to the end of the process: other parts of the
// program (the class folder's requests) may hold it too.
struct OpenSslWordHasher::Library {
  void* handle = nullptr;
  // The digest is an opaque pointer of the library's.
  const void* (*sha256)() = nullptr;
  int (*pbkdf2)(const char* word, int wordLength, const unsigned char* salt, int saltLength,
                int iterations, const void* digest, int outLength, unsigned char* out) = nullptr;
  int (*randomBytes)(unsigned char* out, int length) = nullptr;
  int (*memcmp)(const void* a, const void* b, std::size_t length) = nullptr;

  template <typename F>
  bool find(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }
};

OpenSslWordHasher::OpenSslWordHasher(WordHasher* older) : Pbkdf2WordHasher(older) {}
// Defined here because library_'s deleter needs the complete Library, which the header only
// declares.
OpenSslWordHasher::~OpenSslWordHasher() = default;

OpenSslWordHasher::Library* OpenSslWordHasher::library() {
  if (tried_) return library_.get();
  // Set before the attempt, so a failed load is not tried again: later calls get the null library_
  // and set no new problem here.
  tried_ = true;
  auto library = std::make_unique<Library>();
  library->handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library->handle) {
    setProblem(std::string(kLibraryName) + " is not installed");
    return nullptr;
  }
  const bool complete = library->find(library->sha256, "EVP_sha256") &&
                        library->find(library->pbkdf2, "PKCS5_PBKDF2_HMAC") &&
                        library->find(library->randomBytes, "RAND_bytes") &&
                        library->find(library->memcmp, "CRYPTO_memcmp");
  if (!complete) {
    setProblem(std::string(kLibraryName) + " cannot be used");
    return nullptr;
  }
  // Stored only once all four functions are found, so a non-null library_ means each pointer can
  // be called.
  library_ = std::move(library);
  return library_.get();
}

bool OpenSslWordHasher::derive(std::string_view word, std::span<const unsigned char> salt,
                               std::uint32_t iterations, std::span<unsigned char> out) {
  Library* crypto = library();
  if (!crypto) return false;
  // The stored form's limits keep every length and count far below INT_MAX.
  if (word.size() > INT_MAX || salt.size() > INT_MAX || out.size() > INT_MAX ||
      iterations > INT_MAX) {
    setProblem("the word is too long for libcrypto");
    return false;
  }
  const std::string text(word);
  // PKCS5_PBKDF2_HMAC returns 1 on success and fills the whole of out, whose size sets the hash
  // length.
  if (crypto->pbkdf2(text.c_str(), static_cast<int>(text.size()), salt.data(),
                     static_cast<int>(salt.size()), static_cast<int>(iterations), crypto->sha256(),
                     static_cast<int>(out.size()), out.data()) != 1) {
    setProblem("libcrypto could not make the word's hash");
    return false;
  }
  return true;
}

bool OpenSslWordHasher::randomBytes(std::span<unsigned char> out) {
  Library* crypto = library();
  if (!crypto) return false;
  if (crypto->randomBytes(out.data(), static_cast<int>(out.size())) != 1) {
    setProblem("libcrypto has no random bytes for the salt");
    return false;
  }
  return true;
}

bool OpenSslWordHasher::sameBytes(std::span<const unsigned char> a,
                                  std::span<const unsigned char> b) {
  Library* crypto = library();
  // False also covers a library that could not be loaded, so it does not prove that the bytes
  // differ. Lengths must match first, as CRYPTO_memcmp takes a single length.
  if (!crypto || a.size() != b.size()) return false;
  // Takes the same time wherever the first difference lies, unlike std::memcmp.
  return crypto->memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace klovix
