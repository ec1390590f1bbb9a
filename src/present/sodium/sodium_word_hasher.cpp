/*
 * Hashes a word and checks one against a stored hash, using libsodium functions looked up at run
 * time. Both hash() and matches() go through library(), which tries to load and initialise once
 * and remembers the outcome, failure included. An empty optional means no answer could be given,
 * which callers must keep apart from a false out of matches().
 */
#include "present/sodium/sodium_word_hasher.hpp"

#include <dlfcn.h>

#include <vector>

namespace klovix {
namespace {

constexpr const char* kLibraryName = "libsodium.so.23";
// The forms crypto_pwhash_str_verify knows: Argon2id and Argon2i.
constexpr std::string_view kArgon2Prefix = "$argon2i";

}  // namespace

// The library stays loaded to the end of the process, as it keeps its
// initialisation for the whole of it.
struct SodiumWordHasher::Library {
  void* handle = nullptr;
  int (*initialise)() = nullptr;
  int (*hashString)(char* out, const char* word, unsigned long long length,
                    unsigned long long opsLimit, std::size_t memLimit) = nullptr;
  int (*verifyString)(const char* stored, const char* word, unsigned long long length) = nullptr;
  std::size_t (*stringBytes)() = nullptr;
  std::size_t (*opsLimitInteractive)() = nullptr;
  std::size_t (*memLimitInteractive)() = nullptr;

  // F is deduced from the member passed in, and dlsym checks no types, so each pointer's
  // declaration must agree with the C function's signature.
  template <typename F>
  bool find(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
  }
};

SodiumWordHasher::SodiumWordHasher() = default;
// Defined here because destroying library_ needs the complete Library type.
SodiumWordHasher::~SodiumWordHasher() = default;

SodiumWordHasher::Library* SodiumWordHasher::library() {
  if (tried_) return library_.get();
  tried_ = true;
  auto library = std::make_unique<Library>();
  library->handle = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library->handle) {
    problem_ = std::string(kLibraryName) + " is not installed";
    return nullptr;
  }
  const bool complete =
      library->find(library->initialise, "sodium_init") &&
      library->find(library->hashString, "crypto_pwhash_str") &&
      library->find(library->verifyString, "crypto_pwhash_str_verify") &&
      library->find(library->stringBytes, "crypto_pwhash_strbytes") &&
      library->find(library->opsLimitInteractive, "crypto_pwhash_opslimit_interactive") &&
      library->find(library->memLimitInteractive, "crypto_pwhash_memlimit_interactive");
  // The && chain guarantees that initialise was found before it is called. sodium_init gives 1
  // when already initialised, so only a negative result is a failure.
  if (!complete || library->initialise() < 0) {
    problem_ = std::string(kLibraryName) + " cannot be used";
    return nullptr;
  }
  library_ = std::move(library);
  return library_.get();
}

std::optional<std::string> SodiumWordHasher::hash(std::string_view word) {
  Library* sodium = library();
  if (!sodium) return std::nullopt;
  // Zero-filled with a spare byte, so the string built from it below ends at a NUL.
  std::vector<char> out(sodium->stringBytes() + 1, '\0');
  const std::string text(word);
  if (sodium->hashString(out.data(), text.c_str(), text.size(), sodium->opsLimitInteractive(),
                         sodium->memLimitInteractive()) != 0) {
    problem_ = "there is not enough memory to make the word's hash";
    return std::nullopt;
  }
  return std::string(out.data());
}

std::optional<bool> SodiumWordHasher::matches(std::string_view stored, std::string_view word) {
  // Tested before library(), so an unknown form does not load libsodium.
  if (!stored.starts_with(kArgon2Prefix)) {
    problem_ = "the word is stored in a form this edition cannot check";
    return std::nullopt;
  }
  Library* sodium = library();
  if (!sodium) return std::nullopt;
  // The stored hash is passed without a length and so needs the NUL a string_view may lack.
  const std::string storedText(stored);
  const std::string text(word);
  return sodium->verifyString(storedText.c_str(), text.c_str(), text.size()) == 0;
}

}  // namespace klovix
