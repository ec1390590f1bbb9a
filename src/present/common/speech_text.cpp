/*
 * Turns code page 437 text into UTF-8 for the speech engine, escaping it wherever the engine will
 * read it as markup.
 */
#include "present/common/speech_text.hpp"

#include <cstdint>

#include "console/cp437.hpp"

namespace klovix {

std::string espeakText(const std::string& text, SpeechUnit unit, MarkupAlways markup) {
  const bool ssml = unit == SpeechUnit::Letter || markup == MarkupAlways::Yes;
  std::string out;
  if (unit == SpeechUnit::Letter) out += "<say-as interpret-as=\"characters\">";
  for (const char c : text) {
    // Made unsigned first, since accented letters lie above 127 and would be negative where char
    // is signed.
    const auto byte = static_cast<std::uint8_t>(c);
    if (ssml && (c == '<' || c == '>' || c == '&')) {
      out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&amp;";
    } else if (unit == SpeechUnit::Words) {
      appendUtf8(out, cp437ToUnicode(cp437Small(byte)));
    } else {
      appendUtf8(out, cp437ToUnicode(byte));
    }
  }
  if (unit == SpeechUnit::Letter) out += "</say-as>";
  return out;
}

}  // namespace klovix
