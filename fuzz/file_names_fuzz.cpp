// The file-name rules. The input is a name; when it holds a NUL, the part
// before it is also tried as a listing pattern against the part after it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/failure.hpp"
#include "console/store/file_listing.hpp"
#include "console/store/file_names.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::ErrorCode;
using klovix::Failure;
using klovix::Wildcards;
using klovix::fuzzing::require;

// Puts each input through the name rules twice, with wildcards refused and allowed, then tries it
// as a pattern and a name if it holds a NUL. checkName sends an accepted name on to checkAccepted
// and expects a refused one to throw the matching error code. The answers of the store's functions
// are compared with one another, so no table of expected names is needed. A broken rule aborts in
// require, so later checks can build on earlier ones.
constexpr std::string_view kNeverInAName = "\"+,:;<=>[]|/\\";

void checkAccepted(std::string_view name, const std::string& stored, Wildcards wildcards) {
  require(stored.size() <= 8 + 1 + 3, "a name has at most 8 + 1 + 3 characters");
  require(stored.find_first_of(kNeverInAName) == std::string::npos,
          "a name holds no forbidden character");
  for (const char c : stored) {
    // Where char is signed, bytes from 128 up are negative and would fail this test without the
    // cast.
    require(static_cast<unsigned char>(c) >= 32, "a name holds no control byte");
    require(c < 'a' || c > 'z', "a name is upper case");
  }
  if (wildcards == Wildcards::Refused) {
    require(stored.find_first_of("*?") == std::string::npos, "a name holds no wildcard");
  }
  const klovix::NameParts parts = klovix::splitName(stored);
  require(!parts.base.empty() && parts.base.size() <= 8, "the base has 1 to 8 characters");
  require(parts.extension.size() <= 3, "the extension has at most 3 characters");
  require(parts.extension.find('.') == std::string_view::npos, "a name has at most one dot");
  // The base was found non-empty above, so there is a last character for back() to read.
  require(stored.back() != '.', "a trailing dot is dropped");

  const std::string upper = klovix::upperCase(name);
  // Both "abc" and "abc." may be stored as "ABC": the first equals its upper case, the second only
  // once the dot is added back.
  require(upper == stored || upper == stored + ".", "a name is only upper-cased");
  require(klovix::storeName(stored, wildcards) == stored, "a stored name is its own stored name");
  require(klovix::checkedStoreName(name, wildcards) == stored,
          "the checked name is the stored name");

  const std::string entry = klovix::listingEntry(stored, klovix::EntryKind::File);
  require(entry.size() == 18, "a listing entry has 18 characters");
  if (wildcards == Wildcards::Refused) {
    require(klovix::isStoreName(stored), "a stored name is a store name");
    require(klovix::matchesPattern(stored, stored), "a name matches itself");
    require(klovix::matchesPattern("*.*", stored), "every name matches *.*");
  }
}

void checkName(std::string_view name, Wildcards wildcards) {
  const std::optional<std::string> stored = klovix::storeName(name, wildcards);
  if (stored) {
    checkAccepted(name, *stored, wildcards);
    return;
  }
  try {
    klovix::checkedStoreName(name, wildcards);
    // Reached only when nothing was thrown; require aborts rather than throws, so the handler
    // below cannot swallow it.
    require(false, "a refused name is refused when checked");
  } catch (const Failure& failure) {
    const ErrorCode expected =
        name.empty() ? ErrorCode::BadFileNameOrNumber : ErrorCode::BadFileName;
    require(failure.code == expected, "the empty name is code 52, any other bad name 64");
  }
}

void checkPattern(std::string_view pattern, std::string_view name) {
  const std::optional<std::string> checkedPattern = klovix::storeName(pattern, Wildcards::Allowed);
  const std::optional<std::string> storedName = klovix::storeName(name, Wildcards::Refused);
  if (!checkedPattern || !storedName) return;
  const bool matches = klovix::matchesPattern(*checkedPattern, *storedName);
  // With wildcards the expected answer would need a second matcher, so only plain patterns are
  // judged.
  if (checkedPattern->find_first_of("*?") == std::string::npos) {
    require(matches == (*checkedPattern == *storedName),
            "a pattern without wildcards matches only itself");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  checkName(input, Wildcards::Refused);
  checkName(input, Wildcards::Allowed);
  // Holds one way only: a name such as "A*" may be accepted here and refused there.
  if (const auto strict = klovix::storeName(input, Wildcards::Refused)) {
    require(klovix::storeName(input, Wildcards::Allowed) == strict,
            "allowing wildcards refuses nothing more");
  }
  // A refused name gives an empty optional, which equals no input, and "abc" stored as "ABC"
  // differs too, so isStoreName must be false for both.
  require(klovix::isStoreName(input) == (klovix::storeName(input, Wildcards::Refused) == input),
          "a store name is one the store would use unchanged");
  // Only the first NUL splits; later ones stay in the name, and a NUL at the very end leaves an
  // empty name.
  if (const std::size_t nul = input.find('\0'); nul != std::string_view::npos) {
    checkPattern(input.substr(0, nul), input.substr(nul + 1));
  }
  return 0;
}
