// The class folder's listing as a hostile server could send it: whatever it
// holds, the reader ends, and every name it gives is a plain store name of
// the folder itself, never a path.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/store/file_names.hpp"
#include "fuzz_support.hpp"
#include "present/classfolder/dav_listing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const auto files = klovix::parseFolderListing(input, problem);
  klovix::fuzzing::require(files.has_value() || !problem.empty(), "a refusal says why");
  if (!files) return 0;
  for (const klovix::ListedFile& file : *files) {
    klovix::fuzzing::require(klovix::isStoreName(file.name), "a listed name is a store name");
    klovix::fuzzing::require(file.name.find('/') == std::string::npos, "no name is a path");
    klovix::fuzzing::require(file.name != "." && file.name != "..", "no name climbs out");
  }
  return 0;
}
