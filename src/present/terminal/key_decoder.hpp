#pragma once

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.hpp"

namespace klovix {

enum class InputKind {
  Key,      // a key of the program's keyboard
  Refused,  // a character the code page lacks: answered with the bell
  Ignored,  // a key the program has no use for (Alt+key, F13, an unknown sequence)
  Suspend,  // Ctrl+Z: the terminal's suspend key
};

struct DecodedInput {
  InputKind kind = InputKind::Ignored;
  Key key;
  friend bool operator==(const DecodedInput&, const DecodedInput&) = default;
};

// A key string of the terminal's terminfo entry and the key it stands for.
struct KeySequence {
  std::string bytes;
  DecodedInput input;
};

// A character read from the terminal (already decoded from the locale's
// multibyte form).
DecodedInput decodeCharacter(char32_t ch);

// Turns the bytes a terminal sends into keys. The terminfo entry's own key
// strings are looked up first; any other sequence of the xterm, rxvt, linux
// console and VT220 families (CSI and SS3 forms, with or without modifier
// parameters, and the keypad in application mode) is decoded by its form,
// so a terminal that sends another family's sequence than its entry lists
// still gives the right key. A sequence that means nothing here is dropped
// whole. An Escape followed by a key is Alt with that key, which is ignored.
// Characters other than escape sequences are decoded in the locale's
// multibyte encoding (LC_CTYPE).
class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<KeySequence> terminfoKeys = {});

  // Decodes `bytes`, read from the terminal in order, appending every key
  // completed by them to `out`.
  void feed(std::string_view bytes, std::vector<DecodedInput>& out);

  // Whether the bytes so far end inside an escape sequence (or in a lone
  // Escape), so that the next byte decides what they mean.
  bool waiting() const { return !escape_.empty(); }

  // No byte came within the wait after an Escape: a lone Escape (or two) is
  // the Escape key; a sequence cut off is dropped.
  void timeOut(std::vector<DecodedInput>& out);

 private:
  void byte(char b, std::vector<DecodedInput>& out);
  void characterByte(char b, std::vector<DecodedInput>& out);
  void escapeByte(char b, std::vector<DecodedInput>& out);
  void finishSequence(std::vector<DecodedInput>& out);

  std::vector<KeySequence> terminfoKeys_;
  // The escape sequence in progress, from its Escape on.
  std::string escape_;
  // The next character completes an Alt+character key.
  bool altCharacter_ = false;
  std::mbstate_t multibyte_{};
};

}  // namespace klovix
