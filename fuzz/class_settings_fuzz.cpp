// The class settings over a file of arbitrary bytes: reading never fails,
// the settings read, written back, read the same, and nothing but the file
// (or, with nothing set, not even it) is left in the directory.

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "classfiles/class_settings.hpp"
#include "console/store/file_store.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  scratch.write("KLOVIX.CLS", bytes);
  {
    klovix::FileStore store(scratch.str());
    const klovix::ClassSettings read = klovix::readClassSettings(store);
    require(klovix::writeClassSettings(store, read, read), "the settings read are written back");
    require(klovix::readClassSettings(store) == read, "the settings written read the same");
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.str()))
    ++entries;
  require(entries <= 1, "only the settings file is left in the directory");
  scratch.empty();
  return 0;
}
