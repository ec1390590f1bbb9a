#include "present/common/speech_text.hpp"

#include <gtest/gtest.h>

namespace klovix {
namespace {

// Words go in small letters, accented ones too (\x90 is E acute in code page
// 437, \x81 u diaeresis); markup characters are escaped wherever the engine
// reads the text as markup, since a bare < there cuts off the rest.
TEST(EspeakText, WordsInSmallLettersLettersMarkedUpMarkupEscaped) {
  const std::string sayAs = "<say-as interpret-as=\"characters\">";
  const struct {
    std::string text;
    SpeechUnit unit;
    MarkupAlways markup;
    std::string expected;
  } cases[] = {
      {"CAT", SpeechUnit::Words, MarkupAlways::No, "cat"},
      {"CAF\x90", SpeechUnit::Words, MarkupAlways::No, "caf\xC3\xA9"},
      {"M\x81", SpeechUnit::Words, MarkupAlways::Yes, "m\xC3\xBC"},
      {"R&B <1>", SpeechUnit::Words, MarkupAlways::No, "r&b <1>"},
      {"R&B <1>", SpeechUnit::Words, MarkupAlways::Yes, "r&amp;b &lt;1&gt;"},
      {"C", SpeechUnit::Letter, MarkupAlways::No, sayAs + "C</say-as>"},
      {"&", SpeechUnit::Letter, MarkupAlways::No, sayAs + "&amp;</say-as>"},
      {"\x90", SpeechUnit::Letter, MarkupAlways::Yes, sayAs + "\xC3\x89</say-as>"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(espeakText(c.text, c.unit, c.markup), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace klovix
