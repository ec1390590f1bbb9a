#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace klovix {

// What became of one non-blank line of a text given to the import.
struct TextLine {
  enum class Kind { Word, Refused, Heading, Sentence, Separator };
  Kind kind = Kind::Word;
  std::string word;    // in the console's code page, for a word
  std::string reason;  // why it was refused, for a refused line
  // What was taken off or mapped on the way to the word.
  bool numberingRemoved = false;   // "1.", "2)", "a)"
  bool bulletRemoved = false;      // "-", "–", "—", "•", "*"
  bool punctuationMapped = false;  // curly apostrophes, dashes, no-break space
  bool marksDropped = false;       // zero-width and direction marks
  bool accentsJoined = false;      // a letter and its combining accent made one
};

// The text in Unicode's composed form (NFC), or nothing when that cannot be
// had; given to classifyLine by a caller that has a Unicode library.
using TextComposer = std::function<std::optional<std::string>(std::string_view utf8)>;

// Whether the document rules apply: list markers taken off, headings and
// sentences left out. Typographic punctuation is mapped either way.
enum class DocumentRules { Apply, KeepAll };

// The longest line the import reads as a word, in bytes: room for a word of
// the longest kind in UTF-8 with its marker and blanks, and a heading.
inline constexpr std::size_t kMaxLineBytes = 1024;

// The line without the characters that hide text or move it about
// (isInvisibleMark): zero-width characters and direction marks; `dropped` is
// set when there were any. Bytes that are not UTF-8 stay.
std::string withoutInvisibleMarks(std::string_view line, bool& dropped);

// The line (UTF-8 or ASCII, without its line end) without the blanks, tabs
// and no-break spaces around it; empty for a blank line.
std::string_view trimmedLine(std::string_view line);

// Classifies a trimmed, non-empty line. Zero-width and direction marks are
// dropped first, and a line with a combining accent is composed by
// `composer` when there is one. A line is refused when it is not UTF-8,
// holds a control character or a character the code page has no place for,
// or when the list's word rules refuse it (too long, a double quote).
TextLine classifyLine(std::string_view trimmed, DocumentRules rules,
                      const TextComposer& composer = {});

// UTF-8 text in the console's code page, each character as the keyboard
// turns it into a byte; nothing, with the reason in `reason`, when the text
// is not UTF-8 or holds a character the code page lacks or keeps on a
// control code.
std::optional<std::string> codePageText(std::string_view utf8, std::string& reason);

}  // namespace klovix
