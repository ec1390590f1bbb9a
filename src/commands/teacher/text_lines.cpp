/*
 * Splits an imported text into lines and turns each into a word in the console's code page or a
 * reason for refusing it. wordLines finds the line ends and drops blank lines, convert fills one
 * TextLine, and refusalOf decodes the UTF-8 a character at a time, maps each to its code page byte
 * and finally applies the list's word rules. The first problem found in a line is the one
 * reported.
 */
#include "commands/teacher/text_lines.hpp"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "classfiles/word_list_file.hpp"
#include "commands/teacher/output_style.hpp"
#include "console/cp437.hpp"

namespace klovix {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Decodes one UTF-8 sequence at `at`, moving past it; nothing for a sequence
// that is not well formed (overlong forms and surrogates included).
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& at) {
  // Goes through an unsigned type because char may be signed, which would upset the comparisons
  // and masks below.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  // The lead bytes of the two-, three- and four-byte forms.
  struct Form {
    std::uint8_t mask, value, payload;
    int length;
    char32_t lowest;  // smaller values in this form are overlong
  };
  static constexpr Form kForms[] = {
      {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& f : kForms) {
    // The mask keeps the marker bits and the value is what they must be. Lead byte E2 matches only
    // the second form, so E2 82 AC is three bytes long and decodes to U+20AC.
    if ((lead & f.mask) == f.value) form = &f;
  }
  // A continuation byte in the lead's place, or a lead from F8 up, fits no form.
  if (!form) return std::nullopt;
  const int length = form->length;
  char32_t cp = lead & form->payload;
  // Checked before the loop, so a sequence cut off by the end of the text is never read past it.
  if (at + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
  for (int i = 1; i < length; ++i) {
    const std::uint8_t next = byte(at + static_cast<std::size_t>(i));
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  // C0 80, for example, decodes to 0, which is below the 0x80 its form starts at.
  if (cp < form->lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += static_cast<std::size_t>(length);
  return cp;
}

std::string codePointName(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

// Why the line cannot be a word, or nothing with the word in `word`.
std::optional<std::string> refusalOf(std::string_view text, std::string& word) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> cp = nextCodePoint(text, at);
    if (!cp) return "not UTF-8 text";
    // Covers the controls below the blank, DEL and the range 0x80 to 0x9F. A tab inside the line
    // is refused here too, as only those at its ends were trimmed.
    if (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) {
      return "holds a control character (" + codePointName(*cp) + ")";
    }
    const std::optional<std::uint8_t> byte = unicodeToCp437(*cp);
    if (!byte || *byte < 0x20 || *byte == 0x7F) {
      std::string shown;
      appendUtf8(shown, *cp);
      // A glyph the code page keeps on a control byte (such as the section
      // sign) would be stored as that control byte.
      return "holds " + shown + " (" + codePointName(*cp) +
             "), which the program's character set " +
             (byte ? "keeps on a control code" : "does not have");
    }
    word += static_cast<char>(*byte);
  }
  // The word now has one byte for each character, so its size is the number of characters, not of
  // UTF-8 bytes.
  switch (wordProblem(word)) {
    case WordProblem::None:
    case WordProblem::Empty: break;
    case WordProblem::TooLong:
      return "has " + std::to_string(word.size()) + " characters, more than " +
             std::to_string(kMaxWordLength);
    case WordProblem::HoldsQuote: return "holds a double quote";
  }
  return std::nullopt;
}

// Fills either the word or the refusal. A word built up before the problem was met is thrown away.
void convert(std::string_view text, TextLine& line) {
  std::string word;
  if (std::optional<std::string> refusal = refusalOf(text, word)) {
    line.refusal = std::move(*refusal);
  } else {
    line.word = std::move(word);
  }
}

}  // namespace

std::vector<TextLine> wordLines(std::string_view text) {
  // substr stops at the end of a shorter text, so this needs no length check.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  std::vector<TextLine> lines;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    // Blank lines are counted though not returned, so the numbers match the user's file.
    ++lineNumber;
    const std::string_view content = trimmed(text.substr(start, end - start));
    if (!content.empty()) {
      TextLine line;
      line.lineNumber = lineNumber;
      convert(content, line);
      lines.push_back(std::move(line));
    }
    start = end + 1;
    // Takes CR LF as one line end: in "a\r\nb" the CR is at 1, `start` becomes 2, finds the LF and
    // moves to 3. Otherwise every such line would count twice.
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') {
      ++start;
    }
  }
  return lines;
}

}  // namespace klovix
