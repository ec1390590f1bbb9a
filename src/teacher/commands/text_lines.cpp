#include "teacher/commands/text_lines.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>

#include "classfiles/word_list_file.hpp"
#include "console/cp437.hpp"
#include "teacher/cli/output_style.hpp"

namespace klovix {
namespace {

std::string codePointName(char32_t cp) {
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(cp));
  return name;
}

// The typographic characters a word processor puts where the code page has a
// plain one: apostrophes, dashes and the no-break space.
std::optional<char32_t> plainFor(char32_t cp) {
  switch (cp) {
    case 0x2019:  // right single quotation mark
    case 0x2018:  // left single quotation mark
    case 0x02BC:  // modifier letter apostrophe
      return U'\'';
    case 0x2013:  // en dash
    case 0x2014:  // em dash
      return U'-';
    case 0x00A0: return U' ';
    default: return std::nullopt;
  }
}

constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// The length of a blank at the start of `text`: a blank, a tab or a no-break
// space; 0 for none.
std::size_t blankAtStart(std::string_view text) {
  if (text.empty()) return 0;
  if (text.front() == ' ' || text.front() == '\t') return 1;
  return text.substr(0, kNoBreakSpace.size()) == kNoBreakSpace ? kNoBreakSpace.size() : 0;
}

std::size_t blankAtEnd(std::string_view text) {
  if (text.empty()) return 0;
  if (text.back() == ' ' || text.back() == '\t') return 1;
  return text.size() >= kNoBreakSpace.size() &&
                 text.substr(text.size() - kNoBreakSpace.size()) == kNoBreakSpace
             ? kNoBreakSpace.size()
             : 0;
}

// The marker of a list item at the start of the line, if the line has one:
// its length with the blanks after it, and its kind. A marker stands apart
// from the word by at least one blank, so "-ing" or "a.m." keep their marks.
struct Marker {
  std::size_t length = 0;
  bool numbering = false;
};

std::optional<Marker> markerOf(std::string_view line) {
  // Every marker begins with a digit, a letter, '-', '*' or a byte of the
  // dashes and the bullet, and is followed by a blank: most words end here.
  std::size_t firstBlank = 0;
  while (firstBlank < line.size() && firstBlank <= 6 && line[firstBlank] != ' ' &&
         line[firstBlank] != '\t' && line[firstBlank] != '\xC2')
    ++firstBlank;
  if (firstBlank == line.size() || firstBlank > 6) return std::nullopt;
  static constexpr std::string_view kBullets[] = {"-", "\xE2\x80\x93", "\xE2\x80\x94",
                                                  "\xE2\x80\xA2", "*"};
  std::size_t length = 0;
  bool numbering = false;
  for (const std::string_view bullet : kBullets) {
    if (line.substr(0, bullet.size()) == bullet) length = bullet.size();
  }
  if (length == 0) {
    // Numbers of up to four digits, or one letter, then a point or a bracket.
    std::size_t digits = 0;
    while (digits < line.size() && digits < 5 && line[digits] >= '0' && line[digits] <= '9')
      ++digits;
    const bool letter =
        !line.empty() && ((line[0] >= 'a' && line[0] <= 'z') || (line[0] >= 'A' && line[0] <= 'Z'));
    const std::size_t body = digits > 0 && digits < 5 ? digits : letter ? 1 : 0;
    if (body == 0 || body >= line.size() || (line[body] != '.' && line[body] != ')'))
      return std::nullopt;
    length = body + 1;
    numbering = true;
  }
  const std::size_t blank = blankAtStart(line.substr(length));
  if (blank == 0) return std::nullopt;
  std::string_view rest = line.substr(length);
  while (const std::size_t b = blankAtStart(rest)) rest.remove_prefix(b);
  if (rest.empty()) return std::nullopt;
  return Marker{line.size() - rest.size(), numbering};
}

// More words than a spelling entry has (ice cream cone), or a closing colon:
// the line is a title or an instruction rather than a word.
std::optional<TextLine::Kind> headingKind(std::string_view line) {
  if (line.back() == ':') return TextLine::Kind::Heading;
  int words = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const bool blank =
        c == ' ' || c == '\t' || (c == '\xC2' && i + 1 < line.size() && line[i + 1] == '\xA0');
    if (blank && c == '\xC2') ++i;
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  if (words <= 3) return std::nullopt;
  const char last = line.back();
  return last == '.' || last == '!' || last == '?' ? TextLine::Kind::Sentence
                                                   : TextLine::Kind::Heading;
}

bool isPlainAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
  }
  return true;
}

// The code page's bytes for `text`, typographic punctuation mapped when
// `mapped` is given (and set when anything was); nothing with the reason.
std::optional<std::string> convert(std::string_view text, std::string& reason, bool* mapped) {
  // Most lines are plain ASCII, which the code page holds as it is.
  if (isPlainAscii(text)) return std::string(text);
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) >= 0x20 &&
        static_cast<unsigned char>(text[at]) < 0x7F) {
      bytes += text[at++];
      continue;
    }
    std::optional<char32_t> cp = decodeUtf8(text, at);
    if (!cp) {
      reason = "not UTF-8 text";
      return std::nullopt;
    }
    if (mapped) {
      if (const std::optional<char32_t> plain = plainFor(*cp)) {
        *mapped = true;
        cp = plain;
      }
    }
    if (*cp < 0x20 || (*cp >= 0x7F && *cp < 0xA0)) {
      reason = "holds a control character (" + codePointName(*cp) + ")";
      return std::nullopt;
    }
    const std::optional<std::uint8_t> byte = unicodeToCp437(*cp);
    if (!byte && isCombiningMark(*cp)) {
      // Drawn alone, the mark would sit on the message's own text.
      reason = "holds a combining accent (" + codePointName(*cp) +
               ") that makes no letter of the program's character set";
      return std::nullopt;
    }
    if (!byte || *byte < 0x20 || *byte == 0x7F) {
      std::string shown;
      appendUtf8(shown, *cp);
      // A glyph the code page keeps on a control byte (such as the section
      // sign) would be stored as that control byte.
      reason = "holds " + shown + " (" + codePointName(*cp) +
               "), which the program's character set " +
               (byte ? "keeps on a control code" : "does not have");
      return std::nullopt;
    }
    bytes += static_cast<char>(*byte);
  }
  return bytes;
}

// A line of dashes, stars, underlines or the like between the parts of a
// document: "- - -", "* * *", "___", a lone "-".
bool isSeparator(std::string_view line) {
  static constexpr char32_t kRules[] = {U'-',   U'*',   U'_',   U'=',   U'~',   U'.',
                                        0x2022, 0x2013, 0x2014, 0x00B7, 0x2015, 0x2500};
  bool marks = false;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::optional<char32_t> cp = decodeUtf8(line, at);
    if (!cp) return false;
    if (*cp == U' ' || *cp == U'\t' || *cp == 0x00A0) continue;
    if (std::find(std::begin(kRules), std::end(kRules), *cp) == std::end(kRules)) return false;
    marks = true;
  }
  return marks;
}

bool holdsCombiningMark(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::optional<char32_t> cp = decodeUtf8(text, at);
    if (!cp) return false;
    if (isCombiningMark(*cp)) return true;
  }
  return false;
}

}  // namespace

std::string withoutInvisibleMarks(std::string_view line, bool& dropped) {
  std::string kept;
  if (isPlainAscii(line)) return std::string(line);
  kept.reserve(line.size());
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t start = at;
    const std::optional<char32_t> cp = decodeUtf8(line, at);
    if (!cp) {
      // Not UTF-8: kept as it is, for the line to be refused for it.
      kept += line[at++];
      continue;
    }
    if (isInvisibleMark(*cp)) {
      dropped = true;
    } else {
      kept += line.substr(start, at - start);
    }
  }
  return kept;
}

std::string_view trimmedLine(std::string_view line) {
  while (const std::size_t b = blankAtStart(line)) line.remove_prefix(b);
  while (const std::size_t b = blankAtEnd(line)) line.remove_suffix(b);
  return line;
}

TextLine classifyLine(std::string_view trimmed, DocumentRules rules, const TextComposer& composer) {
  TextLine line;
  std::string_view text = trimmed;
  std::string composed;
  if (composer && holdsCombiningMark(text)) {
    if (std::optional<std::string> joined = composer(text)) {
      composed = std::move(*joined);
      line.accentsJoined = composed != text;
      text = composed;
    }
  }
  if (rules == DocumentRules::Apply && isSeparator(text)) {
    line.kind = TextLine::Kind::Separator;
    return line;
  }
  if (rules == DocumentRules::Apply) {
    if (const std::optional<Marker> marker = markerOf(text)) {
      text.remove_prefix(marker->length);
      (marker->numbering ? line.numberingRemoved : line.bulletRemoved) = true;
    }
    if (const std::optional<TextLine::Kind> kind = headingKind(text)) {
      line.kind = *kind;
      return line;
    }
  }
  std::optional<std::string> word = convert(text, line.reason, &line.punctuationMapped);
  if (word) {
    switch (wordProblem(*word)) {
      case WordProblem::None:
      case WordProblem::Empty: break;
      case WordProblem::TooLong:
        line.reason = "has " + std::to_string(word->size()) + " characters, more than " +
                      std::to_string(kMaxWordLength);
        word.reset();
        break;
      case WordProblem::HoldsQuote:
        line.reason = "holds a double quote";
        word.reset();
        break;
    }
  }
  if (!word) {
    line.kind = TextLine::Kind::Refused;
    return line;
  }
  line.word = std::move(*word);
  return line;
}

std::optional<std::string> codePageText(std::string_view utf8, std::string& reason) {
  return convert(utf8, reason, nullptr);
}

}  // namespace klovix
