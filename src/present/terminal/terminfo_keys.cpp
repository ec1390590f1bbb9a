#include "present/terminal/terminfo_keys.hpp"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdint>
#include <string_view>

namespace klovix {
namespace {

struct Capability {
  const char* name;
  DecodedInput input;
};

constexpr DecodedInput extended(std::uint8_t scanCode) {
  return {InputKind::Key, Key::extended(scanCode)};
}

// The key capabilities and what they mean here; the old names of Home and
// End count as those keys. The keypad's own (ka1 ... kc3) are left out: in
// application mode they are its digits, which type themselves.
const Capability kCapabilities[] = {
    {"kcuu1", extended(scan::kUp)},
    {"kcud1", extended(scan::kDown)},
    {"kcub1", extended(scan::kLeft)},
    {"kcuf1", extended(scan::kRight)},
    {"khome", extended(scan::kHome)},
    {"kend", extended(scan::kEnd)},
    {"kfnd", extended(scan::kHome)},
    {"kslt", extended(scan::kEnd)},
    {"kpp", extended(scan::kPageUp)},
    {"knp", extended(scan::kPageDown)},
    {"kich1", extended(scan::kInsert)},
    {"kdch1", extended(scan::kDelete)},
    {"kent", {InputKind::Key, Key::character(keych::kEnter)}},
    {"kLFT5", extended(scan::kCtrlLeft)},
    {"kRIT5", extended(scan::kCtrlRight)},
    {"kHOM5", extended(scan::kCtrlHome)},
    {"kEND5", extended(scan::kCtrlEnd)},
    {"kcbt", {}},
};

void add(std::vector<KeySequence>& keys, const char* name, DecodedInput input) {
  // tigetstr takes a writable name in older curses headers.
  std::string capName(name);
  const char* value = tigetstr(capName.data());
  // (char*)-1 means that the name is no string capability.
  if (value == nullptr || reinterpret_cast<std::intptr_t>(value) == -1) return;
  const std::string_view bytes(value);
  if (bytes.size() < 2 || bytes[0] != '\x1b') return;
  keys.push_back({std::string(bytes), input});
}

}  // namespace

std::vector<KeySequence> terminfoKeySequences() {
  std::vector<KeySequence> keys;
  for (const Capability& cap : kCapabilities) add(keys, cap.name, cap.input);
  for (int n = 1; n <= 63; ++n) {
    DecodedInput input;  // F13 and up are keys of no use
    if (n <= 10) input = extended(static_cast<std::uint8_t>(scan::kF1 + n - 1));
    if (n == 11) input = extended(scan::kF11);
    if (n == 12) input = extended(scan::kF12);
    add(keys, ("kf" + std::to_string(n)).c_str(), input);
  }
  return keys;
}

std::vector<KeySequence> terminfoKeySequencesFor(const std::string& term) {
  TERMINAL* previous = cur_term;
  int status = 0;
  if (setupterm(term.c_str(), STDOUT_FILENO, &status) != OK) {
    set_curterm(previous);
    return {};
  }
  std::vector<KeySequence> keys = terminfoKeySequences();
  del_curterm(set_curterm(previous));
  return keys;
}

}  // namespace klovix
