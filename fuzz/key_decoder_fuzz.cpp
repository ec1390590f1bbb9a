// The terminal's key decoder. The input is a run of 5-byte items: a kind
// byte (even: a character, odd: a curses key code) and a 4-byte value, little
// endian. The first item's value, when it is a key code, also serves as the
// terminal's Ctrl+Left code.

#include <cstdint>
#include <cstring>
#include <set>

#include "console/cp437.hpp"
#include "fuzz_support.hpp"
#include "present/terminal/key_decoder.hpp"

namespace {

using klovix::DecodedInput;
using klovix::InputKind;
using klovix::fuzzing::require;

// Every scan code the program's keyboard has.
const std::set<std::uint8_t> kScanCodes = {59, 60, 61,  62,  63,  64,  65,  66, 67,
                                           68, 71, 72,  73,  75,  77,  79,  80, 81,
                                           82, 83, 115, 116, 117, 119, 133, 134};

void checkKey(const DecodedInput& input) {
  if (input.kind != InputKind::Key) {
    require(input.key == klovix::Key{}, "only a key carries a key");
    return;
  }
  if (input.key.isExtended()) {
    require(kScanCodes.count(input.key.scan) == 1, "an extended key has a known scan code");
  } else {
    require(input.key.scan == 0, "a character key has no scan code");
  }
}

void checkCharacter(char32_t ch) {
  const DecodedInput input = klovix::decodeCharacter(ch);
  checkKey(input);
  require(input == klovix::decodeCharacter(ch), "decoding is the same every time");
  require(input.kind != InputKind::Key || !input.key.isExtended(),
          "a character never decodes to a key without one");
  if (ch >= 32 && ch < 127) {
    require(input.kind == InputKind::Key && input.key.ch == ch, "printable ASCII is itself");
  }
  if (input.kind == InputKind::Key && input.key.ch >= 128) {
    require(klovix::cp437ToUnicode(input.key.ch) == ch, "a code-page byte comes from its glyph");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  klovix::ExtendedKeyCodes extended;
  for (std::size_t at = 0; at + 5 <= size; at += 5) {
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b) value = value << 8 | data[at + 1 + b];
    if (data[at] % 2 == 0) {
      checkCharacter(static_cast<char32_t>(value));
      continue;
    }
    int code;
    std::memcpy(&code, &value, sizeof code);
    if (at == 0) extended.ctrlLeft = code;
    const DecodedInput input = klovix::decodeKeyCode(code, extended);
    checkKey(input);
    require(input.kind != InputKind::Refused, "a key code is a key or ignored");
  }
  return 0;
}
