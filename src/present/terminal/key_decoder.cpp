#include "present/terminal/key_decoder.hpp"

#include <charconv>
#include <optional>
#include <utility>

#include "console/cp437.hpp"

namespace klovix {
namespace {

constexpr char kEsc = '\x1b';
constexpr char kCtrlZ = 26;
// Longer than any key's sequence; a run-away one is dropped.
constexpr std::size_t kLongestSequence = 32;

constexpr DecodedInput kIgnored{};
constexpr DecodedInput character(std::uint8_t ch) { return {InputKind::Key, Key::character(ch)}; }
constexpr DecodedInput extended(std::uint8_t scanCode) {
  return {InputKind::Key, Key::extended(scanCode)};
}

// The modifier bits of a parameter m (1 + bits), as xterm sends them.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 8;

bool isFunctionKey(std::uint8_t scanCode) {
  return (scanCode >= scan::kF1 && scanCode <= scan::kF10) || scanCode == scan::kF11 ||
         scanCode == scan::kF12;
}

// A key with Shift, Alt or Ctrl held. Alt and Meta make every key one of no
// use; Ctrl keeps only the four keys the line editor knows with it; Shift
// leaves the navigation keys as they are (the function keys with Shift are
// F13 and up).
DecodedInput withModifiers(DecodedInput input, int bits) {
  if (bits == 0 || input.kind != InputKind::Key) return input;
  if ((bits & (kAlt | kMeta)) != 0) return kIgnored;
  if (!input.key.isExtended()) return input;  // a keypad character
  if ((bits & kCtrl) != 0) {
    switch (input.key.scan) {
      case scan::kLeft: return extended(scan::kCtrlLeft);
      case scan::kRight: return extended(scan::kCtrlRight);
      case scan::kHome: return extended(scan::kCtrlHome);
      case scan::kEnd: return extended(scan::kCtrlEnd);
      default: return kIgnored;
    }
  }
  return isFunctionKey(input.key.scan) ? kIgnored : input;
}

// The key of a final letter that CSI and SS3 share.
std::optional<DecodedInput> cursorKey(char final) {
  switch (final) {
    case 'A': return extended(scan::kUp);
    case 'B': return extended(scan::kDown);
    case 'C': return extended(scan::kRight);
    case 'D': return extended(scan::kLeft);
    case 'H': return extended(scan::kHome);
    case 'F': return extended(scan::kEnd);
    case 'P': return extended(scan::kF1);
    case 'Q': return extended(scan::kF1 + 1);
    case 'R': return extended(scan::kF1 + 2);
    case 'S': return extended(scan::kF1 + 3);
    default: return std::nullopt;
  }
}

// rxvt's lower-case arrows: with Ctrl after SS3, with Shift after CSI.
std::optional<DecodedInput> rxvtArrow(char final) {
  switch (final) {
    case 'a': return extended(scan::kUp);
    case 'b': return extended(scan::kDown);
    case 'c': return extended(scan::kRight);
    case 'd': return extended(scan::kLeft);
    default: return std::nullopt;
  }
}

// The keypad in application mode: Enter, the operators and the digits.
std::optional<DecodedInput> keypadKey(char final) {
  if (final == 'M') return character(keych::kEnter);
  if (final >= 'p' && final <= 'y') return character(static_cast<std::uint8_t>('0' + final - 'p'));
  switch (final) {
    case 'j': return character('*');
    case 'k': return character('+');
    case 'l': return character(',');
    case 'm': return character('-');
    case 'n': return character('.');
    case 'o': return character('/');
    case 'X': return character('=');
    default: return std::nullopt;
  }
}

// The keys of the VT220 form ESC [ n ~, as the families number them.
std::optional<DecodedInput> numberedKey(int n) {
  switch (n) {
    case 1:  // Find on a VT220, Home on the linux console and in screen and tmux
    case 7: return extended(scan::kHome);  // rxvt
    case 2: return extended(scan::kInsert);
    case 3: return extended(scan::kDelete);
    case 4:  // Select on a VT220
    case 8: return extended(scan::kEnd);
    case 5: return extended(scan::kPageUp);
    case 6: return extended(scan::kPageDown);
    case 23: return extended(scan::kF11);
    case 24: return extended(scan::kF12);
    default: break;
  }
  if (n >= 11 && n <= 15) return extended(static_cast<std::uint8_t>(scan::kF1 + n - 11));
  if (n >= 17 && n <= 21) return extended(static_cast<std::uint8_t>(scan::kF1 + 5 + n - 17));
  return std::nullopt;
}

// The numbers of a parameter string "1;5"; an empty one is 0.
std::vector<int> numbers(std::string_view params) {
  std::vector<int> result;
  for (;;) {
    const std::size_t semicolon = params.find(';');
    const std::string_view field = params.substr(0, semicolon);
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    result.push_back(value);
    if (semicolon == std::string_view::npos) return result;
    params.remove_prefix(semicolon + 1);
  }
}

int modifierBits(int parameter) { return parameter >= 2 ? parameter - 1 : 0; }

// SS3 keys: ESC O, an optional modifier parameter, a final byte.
DecodedInput decodeSs3(std::string_view params, char final) {
  const std::vector<int> args = numbers(params);
  const int bits = params.empty() ? 0 : modifierBits(args.back());
  if (const auto key = cursorKey(final)) return withModifiers(*key, bits);
  if (const auto key = keypadKey(final)) return withModifiers(*key, bits);
  if (const auto key = rxvtArrow(final)) return withModifiers(*key, bits | kCtrl);
  return kIgnored;
}

// CSI keys: ESC [, parameters, a final byte.
DecodedInput decodeCsi(std::string_view params, char final) {
  // The linux console's F1-F5: ESC [ [ A to ESC [ [ E.
  if (params.size() == 2 && params[0] == '[') {
    if (params[1] >= 'A' && params[1] <= 'E')
      return extended(static_cast<std::uint8_t>(scan::kF1 + (params[1] - 'A')));
    return kIgnored;
  }
  // Private parameters (<, =, >, ?) belong to reports, not keys.
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') return kIgnored;
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return kIgnored;
  const std::vector<int> args = numbers(params);
  if (const auto key = cursorKey(final)) {
    // ESC [ 1 ; 5 D and the older ESC [ 5 D both carry the modifier last.
    const int bits = params.empty() ? 0 : modifierBits(args.back());
    return withModifiers(*key, bits);
  }
  if (const auto key = rxvtArrow(final)) return withModifiers(*key, kShift);
  int bits = args.size() >= 2 ? modifierBits(args[1]) : 0;
  switch (final) {
    case '~': break;
    case '$': bits |= kShift; break;  // rxvt: Shift
    case '^': bits |= kCtrl; break;   // rxvt: Ctrl
    case '@': bits |= kCtrl | kShift; break;
    default: return kIgnored;
  }
  if (const auto key = numberedKey(args[0])) return withModifiers(*key, bits);
  return kIgnored;
}

DecodedInput decodeSequence(std::string_view sequence) {
  const char introducer = sequence[1];
  const std::string_view params = sequence.substr(2, sequence.size() - 3);
  const char final = sequence.back();
  return introducer == 'O' ? decodeSs3(params, final) : decodeCsi(params, final);
}

bool isParameterByte(char b) { return b >= 0x30 && b <= 0x3f; }
bool isIntermediateByte(char b) { return b >= 0x20 && b <= 0x2f; }
bool isFinalByte(char b) { return b >= 0x40 && b <= 0x7e; }

}  // namespace

DecodedInput decodeCharacter(char32_t ch) {
  switch (ch) {
    case U'\r':
    case U'\n': return character(keych::kEnter);
    case 8:
    case 127: return character(keych::kBackspace);
    case kCtrlZ: return {InputKind::Suspend, {}};
    case 0:
      // A zero character would read as an extended key without a scan code.
      return {};
    default: break;
  }
  if (ch < 127) return character(static_cast<std::uint8_t>(ch));
  if (const auto byte = unicodeToCp437(ch)) return character(*byte);
  return {InputKind::Refused, {}};
}

KeyDecoder::KeyDecoder(std::vector<KeySequence> terminfoKeys)
    : terminfoKeys_(std::move(terminfoKeys)) {}

void KeyDecoder::feed(std::string_view bytes, std::vector<DecodedInput>& out) {
  for (const char b : bytes) byte(b, out);
}

void KeyDecoder::byte(char b, std::vector<DecodedInput>& out) {
  if (!escape_.empty()) {
    escapeByte(b, out);
  } else if (b == kEsc) {
    // An Escape in the middle of a multibyte character cuts it off.
    multibyte_ = {};
    altCharacter_ = false;
    escape_.assign(1, kEsc);
  } else {
    characterByte(b, out);
  }
}

void KeyDecoder::characterByte(char b, std::vector<DecodedInput>& out) {
  wchar_t wide = 0;
  const std::size_t used = std::mbrtowc(&wide, &b, 1, &multibyte_);
  if (used == static_cast<std::size_t>(-2)) return;  // more bytes to come
  DecodedInput input;
  if (used == static_cast<std::size_t>(-1)) {
    multibyte_ = {};
    input = {InputKind::Refused, {}};
  } else {
    input = decodeCharacter(used == 0 ? U'\0' : static_cast<char32_t>(wide));
  }
  if (altCharacter_) {
    altCharacter_ = false;
    input = kIgnored;
  }
  out.push_back(input);
}

void KeyDecoder::escapeByte(char b, std::vector<DecodedInput>& out) {
  const bool altPrefix = escape_.size() >= 2 && escape_[1] == kEsc;
  const std::size_t introducerAt = altPrefix ? 2 : 1;
  if (escape_.size() == introducerAt) {
    // A second Escape is Alt with a key that sends a sequence, or Escape
    // pressed twice; the byte after it tells.
    if (b == '[' || b == 'O' || (!altPrefix && b == kEsc)) {
      escape_.push_back(b);
    } else if (altPrefix) {
      // Two Escapes and then no sequence: the first was the Escape key.
      out.push_back(character(keych::kEscape));
      escape_.assign(1, kEsc);
      escapeByte(b, out);
    } else {
      // Escape and a character: Alt with that character.
      escape_.clear();
      altCharacter_ = true;
      characterByte(b, out);
    }
    return;
  }
  const bool csi = escape_[introducerAt] == '[';
  const std::size_t paramsSoFar = escape_.size() - introducerAt - 1;
  const bool linuxFunctionKey = csi && paramsSoFar == 1 && escape_.back() == '[';
  if (linuxFunctionKey || (csi && paramsSoFar == 0 && b == '[')) {
    escape_.push_back(b);
    if (linuxFunctionKey) finishSequence(out);
    return;
  }
  // rxvt ends its Shift keys with '$', which is otherwise an intermediate.
  if (isFinalByte(b) || (csi && b == '$')) {
    escape_.push_back(b);
    finishSequence(out);
  } else if (isParameterByte(b) || (csi && isIntermediateByte(b))) {
    escape_.push_back(b);
    if (escape_.size() > kLongestSequence) {
      escape_.clear();
      out.push_back(kIgnored);
    }
  } else {
    // A control byte cannot be part of the sequence: drop what came so far
    // and read the byte afresh.
    escape_.clear();
    out.push_back(kIgnored);
    byte(b, out);
  }
}

void KeyDecoder::finishSequence(std::vector<DecodedInput>& out) {
  const bool alt = escape_[1] == kEsc;
  const std::string_view sequence = std::string_view(escape_).substr(alt ? 1 : 0);
  DecodedInput input = kIgnored;
  bool known = false;
  for (const KeySequence& entry : terminfoKeys_) {
    if (entry.bytes == sequence) {
      input = entry.input;
      known = true;
      break;
    }
  }
  if (!known) {
    if (sequence.size() == 4 && sequence[1] == '[' && sequence[2] == '[') {
      input = decodeCsi(sequence.substr(2), '\0');
    } else {
      input = decodeSequence(sequence);
    }
  }
  escape_.clear();
  out.push_back(alt ? kIgnored : input);
}

void KeyDecoder::timeOut(std::vector<DecodedInput>& out) {
  if (escape_ == std::string(1, kEsc)) {
    out.push_back(character(keych::kEscape));
  } else if (escape_ == std::string(2, kEsc)) {
    out.push_back(character(keych::kEscape));
    out.push_back(character(keych::kEscape));
  } else if (!escape_.empty()) {
    out.push_back(kIgnored);
  }
  escape_.clear();
}

}  // namespace klovix
