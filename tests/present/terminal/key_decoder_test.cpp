#include "present/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "present/terminal/terminfo_keys.hpp"

namespace klovix {
namespace {

constexpr DecodedInput kIgnored{};
constexpr DecodedInput kRefused{InputKind::Refused, {}};
constexpr DecodedInput kSuspend{InputKind::Suspend, {}};
constexpr DecodedInput key(std::uint8_t ch) { return {InputKind::Key, Key::character(ch)}; }
constexpr DecodedInput extended(std::uint8_t s) { return {InputKind::Key, Key::extended(s)}; }
const DecodedInput kEscape = key(keych::kEscape);

std::string printable(const std::string& bytes) {
  std::string text;
  for (char c : bytes) text += c == '\x1b' ? std::string("ESC ") : std::string(1, c) + " ";
  return text;
}

class KeyDecoderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
  void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

  // Everything `bytes` decodes to, the wait after a last Escape included.
  static std::vector<DecodedInput> decode(const std::string& bytes,
                                          std::vector<KeySequence> terminfo = {}) {
    KeyDecoder decoder(std::move(terminfo));
    std::vector<DecodedInput> out;
    decoder.feed(bytes, out);
    decoder.timeOut(out);
    return out;
  }

  std::string saved_;
};

TEST_F(KeyDecoderTest, CharactersBecomeTheirKeys) {
  const struct {
    char32_t typed;
    DecodedInput expected;
  } cases[] = {
      {U'a', key('a')},
      {U'~', key('~')},
      {U'\r', key(keych::kEnter)},
      {U'\n', key(keych::kEnter)},
      {8, key(keych::kBackspace)},
      {127, key(keych::kBackspace)},
      {U'\t', key(keych::kTab)},
      {3, key(keych::kCtrlC)},
      {1, key(1)},  // other control keys reach the line editor, which beeps
      {26, kSuspend},
      {U'\u00e9', key(130)},  // e acute has a code-page byte
      {U'\u2591', key(176)},  // so does a shade block
      {U'\u20ac', kRefused},  // the euro sign has none
      {0, kIgnored},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeCharacter(c.typed), c.expected)
        << "U+" << std::hex << static_cast<unsigned>(c.typed);
  }
}

// What every terminal family sends, decoded alike under every terminal type:
// the terminal's own terminfo entry is consulted first, and must not stop a
// sequence of another family from being read.
struct SequenceCase {
  std::string bytes;
  std::vector<DecodedInput> expected;
};

const SequenceCase kEveryTerminal[] = {
    // Home and End: xterm (normal and application mode), VT220 / linux /
    // screen / tmux, rxvt.
    {"\x1b[H", {extended(scan::kHome)}},
    {"\x1bOH", {extended(scan::kHome)}},
    {"\x1b[1~", {extended(scan::kHome)}},
    {"\x1b[7~", {extended(scan::kHome)}},
    {"\x1b[F", {extended(scan::kEnd)}},
    {"\x1bOF", {extended(scan::kEnd)}},
    {"\x1b[4~", {extended(scan::kEnd)}},
    {"\x1b[8~", {extended(scan::kEnd)}},
    {"\x1b[2~", {extended(scan::kInsert)}},
    {"\x1b[3~", {extended(scan::kDelete)}},
    {"\x1b[5~", {extended(scan::kPageUp)}},
    {"\x1b[6~", {extended(scan::kPageDown)}},
    {"\x1b[A", {extended(scan::kUp)}},
    {"\x1bOB", {extended(scan::kDown)}},
    {"\x1b[C", {extended(scan::kRight)}},
    {"\x1bOD", {extended(scan::kLeft)}},
    // Function keys: xterm's SS3 F1-F4, the VT220 numbers, the linux console.
    {"\x1bOP", {extended(scan::kF1)}},
    {"\x1bOS", {extended(scan::kF1 + 3)}},
    {"\x1b[11~", {extended(scan::kF1)}},
    {"\x1b[15~", {extended(scan::kF1 + 4)}},
    {"\x1b[17~", {extended(scan::kF1 + 5)}},
    {"\x1b[21~", {extended(scan::kF10)}},
    {"\x1b[23~", {extended(scan::kF11)}},
    {"\x1b[24~", {extended(scan::kF12)}},
    {"\x1b[[A", {extended(scan::kF1)}},
    {"\x1b[[E", {extended(scan::kF1 + 4)}},
    // Modifiers: Ctrl keeps the keys the line editor knows with it, Shift
    // leaves the navigation keys alone, Alt makes a key of no use.
    {"\x1b[1;5D", {extended(scan::kCtrlLeft)}},
    {"\x1b[1;5C", {extended(scan::kCtrlRight)}},
    {"\x1b[1;5H", {extended(scan::kCtrlHome)}},
    {"\x1b[1;5F", {extended(scan::kCtrlEnd)}},
    {"\x1b[5D", {extended(scan::kCtrlLeft)}},
    {"\x1bOd", {extended(scan::kCtrlLeft)}},  // rxvt
    {"\x1b[7^", {extended(scan::kCtrlHome)}},
    {"\x1b[8^", {extended(scan::kCtrlEnd)}},
    {"\x1b[1;2D", {extended(scan::kLeft)}},
    {"\x1b[d", {extended(scan::kLeft)}},  // rxvt's Shift+Left
    {"\x1b[7$", {extended(scan::kHome)}},
    {"\x1b[3;5~", {kIgnored}},
    {"\x1b[1;5A", {kIgnored}},
    {"\x1b[1;3D", {kIgnored}},
    {"\x1b[1;2P", {kIgnored}},  // Shift+F1 is F13
    {"\x1b[25~", {kIgnored}},
    // The keypad in application mode types its characters.
    {"\x1bOM", {key(keych::kEnter)}},
    {"\x1bOp", {key('0')}},
    {"\x1bOy", {key('9')}},
    {"\x1bOq", {key('1')}},
    {"\x1bOk", {key('+')}},
    {"\x1bOm", {key('-')}},
    {"\x1bOj", {key('*')}},
    {"\x1bOo", {key('/')}},
    {"\x1bOn", {key('.')}},
    {"\x1bOE", {kIgnored}},  // the keypad's middle key
    // Alt+key is ignored, sequences included; unknown sequences go whole.
    {"\x1b"
     "a",
     {kIgnored}},
    {"\x1b"
     "1",
     {kIgnored}},
    {"\x1b\xc3\xa9", {kIgnored}},
    {"\x1b\x1b[D", {kIgnored}},
    {"\x1b[200~x\x1b[201~", {kIgnored, key('x'), kIgnored}},
    {"\x1b[?1;2c", {kIgnored}},
    {"\x1b[I", {kIgnored}},
    {"\x1b[Z", {kIgnored}},
    {"\x1b[99;9x", {kIgnored}},
    // A lone Escape, after the wait, and Escape twice.
    {"\x1b", {kEscape}},
    {"\x1b\x1b", {kEscape, kEscape}},
    {"\x1b\x1b"
     "a",
     {kEscape, kIgnored}},
    {"a\x1b", {key('a'), kEscape}},
    // A sequence cut off by the wait, or by a control byte, is dropped.
    {"\x1b[1;", {kIgnored}},
    {"\x1b[1\r", {kIgnored, key(keych::kEnter)}},
    // Keys one after the other, as type-ahead brings them.
    {"\x1b[1~x\x1b[4~", {extended(scan::kHome), key('x'), extended(scan::kEnd)}},
    {"\xc3\xa9\x1bOM", {key(130), key(keych::kEnter)}},
};

const char* const kTerminalTypes[] = {"",      "xterm", "xterm-256color", "screen", "tmux-256color",
                                      "linux", "vt100", "vt220",          "rxvt"};

TEST_F(KeyDecoderTest, EveryFamilysSequencesUnderEveryTerminalType) {
  for (const char* term : kTerminalTypes) {
    std::vector<KeySequence> terminfo;
    if (*term != '\0') {
      terminfo = terminfoKeySequencesFor(term);
      ASSERT_FALSE(terminfo.empty()) << "no terminfo entry for " << term;
    }
    for (const SequenceCase& c : kEveryTerminal) {
      EXPECT_EQ(decode(c.bytes, terminfo), c.expected)
          << "TERM=" << term << ": " << printable(c.bytes);
    }
  }
}

// Where an entry's own key strings differ from every family's, the entry wins.
TEST_F(KeyDecoderTest, TheTerminfoEntryComesFirst) {
  const struct {
    const char* term;
    std::string bytes;
    DecodedInput expected;
  } cases[] = {
      {"cons25", "\x1b[G", extended(scan::kPageDown)},
      {"cons25", "\x1b[M", extended(scan::kF1)},
      {"cons25", "\x1b[L", extended(scan::kInsert)},
      {"linux", "\x1b[G", kIgnored},
      {"xterm", "\x1b[M", kIgnored},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode(c.bytes, terminfoKeySequencesFor(c.term)),
              std::vector<DecodedInput>{c.expected})
        << "TERM=" << c.term << ": " << printable(c.bytes);
  }
}

TEST_F(KeyDecoderTest, ASequenceSplitAcrossReadsIsOneKey) {
  KeyDecoder decoder;
  std::vector<DecodedInput> out;
  decoder.feed("\x1b", out);
  EXPECT_TRUE(decoder.waiting());
  decoder.feed("[1", out);
  EXPECT_TRUE(out.empty());
  decoder.feed("~\xc3", out);
  decoder.feed("\xa9", out);
  EXPECT_FALSE(decoder.waiting());
  EXPECT_EQ(out, (std::vector<DecodedInput>{extended(scan::kHome), key(130)}));
}

TEST_F(KeyDecoderTest, AMalformedCharacterIsRefused) {
  EXPECT_EQ(decode("\xff"
                   "a"),
            (std::vector<DecodedInput>{kRefused, key('a')}));
}

TEST_F(KeyDecoderTest, UnknownTerminalTypeHasNoKeys) {
  EXPECT_TRUE(terminfoKeySequencesFor("no-such-terminal-type").empty());
}

}  // namespace
}  // namespace klovix
