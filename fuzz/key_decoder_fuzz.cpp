// The terminal's key decoder: any bytes, in any pieces, give the same keys,
// every key is one the program knows, and the wait after the last byte
// leaves nothing pending.

#include <clocale>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "present/terminal/key_decoder.hpp"

namespace {

using klovix::DecodedInput;
using klovix::InputKind;
using klovix::KeyDecoder;
using klovix::fuzzing::require;

// A few of the key strings a terminfo entry lists, to be looked up first.
std::vector<klovix::KeySequence> someTerminfoKeys() {
  const auto extended = [](std::uint8_t scanCode) {
    return DecodedInput{InputKind::Key, klovix::Key::extended(scanCode)};
  };
  return {{"\x1bOH", extended(klovix::scan::kHome)},
          {"\x1b[G", extended(klovix::scan::kPageDown)},
          {"\x1b[M", extended(klovix::scan::kF1)}};
}

std::vector<DecodedInput> decode(std::string_view bytes, std::size_t piece) {
  KeyDecoder decoder(someTerminfoKeys());
  std::vector<DecodedInput> out;
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    decoder.feed(bytes.substr(at, piece), out);
  decoder.timeOut(out);
  require(!decoder.waiting(), "nothing is pending after the wait");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<DecodedInput> whole = decode(bytes, bytes.size() + 1);
  require(decode(bytes, 1) == whole, "bytes one at a time decode as the whole");
  require(decode(bytes, 3) == whole, "bytes three at a time decode as the whole");
  for (const DecodedInput& input : whole) {
    if (input.kind != InputKind::Key) {
      require(input.key == klovix::Key{}, "only a key carries a key");
    } else if (input.key.isExtended()) {
      require(input.key.scan != 0, "a key without a character has a scan code");
    }
  }
  return 0;
}
