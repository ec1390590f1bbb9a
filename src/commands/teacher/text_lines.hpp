#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// One non-blank line of a text file given to the import: the word it makes,
// in the console's code page, or why it makes none.
struct TextLine {
  int lineNumber = 0;  // from 1
  std::string word;
  std::string refusal;  // empty when the line is a word
};

// The lines of `text` (UTF-8 or ASCII; CR LF, LF or CR line ends; a UTF-8
// byte-order mark at the start is skipped) with blanks and tabs around them
// removed, blank lines left out. A line is refused when it is not UTF-8, holds
// a control character or a character the code page has no place for, or when
// the list's word rules refuse it (too long, a double quote).
std::vector<TextLine> wordLines(std::string_view text);

}  // namespace klovix
