/*
 * Turns finished tallies of missed words into text: aligned console lines, CSV, and markup
 * sections for a page. Nothing is read or written here; each function returns its text for the
 * caller to place. Words and student names come in as console bytes and are converted on the way
 * out, through inCharset for lines and utf8FromConsole for CSV and markup. The class functions
 * keep the order of the words they are given, while the practice ones first pick a student's words
 * with wordsToPractise.
 */
#include "teacher/renderers/missed_words_output.hpp"

#include "classfiles/word_list_file.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/renderers/class_csv.hpp"
#include "teacher/renderers/svg_chart.hpp"

namespace klovix {
namespace {

constexpr std::size_t kLineWidth = 79;

// Text as wide as the column or wider comes back whole, so a large count pushes its row out of
// line but loses no digits. With a width of 6, "12" gets four blanks in front.
std::string right(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// markupEscaped takes UTF-8, so the bytes are converted before they are escaped.
std::string html(const std::string& consoleBytes) {
  return markupEscaped(utf8FromConsole(consoleBytes));
}

// The result is still in console bytes: each caller converts it once, with inCharset or html.
std::string logNote(const StudentWords& s) { return s.student + ".WRD " + s.note; }

}  // namespace

std::string lastTestsText(std::size_t tests) {
  return tests == 1 ? "the last test" : "the last " + std::to_string(tests) + " tests";
}

std::vector<std::string> hardestWordsLines(const std::vector<HardWord>& words,
                                           const std::vector<StudentWords>& students,
                                           std::size_t windowTests, TextCharset charset) {
  std::vector<std::string> lines = {
      "Hardest words in " + lastTestsText(windowTests) + " of each student", ""};
  // The header has to match the widths of the rows below: the word column is kMaxWordLength wide,
  // "  STUDENTS" is two blanks and 8 columns, and "   WRONG" is two blanks and 6.
  lines.push_back(std::string("WORD") + std::string(kMaxWordLength - 4, ' ') + "  STUDENTS" +
                  "   WRONG");
  for (const HardWord& w : words) {
    std::string word = inCharset(w.word, charset);
    // The padding is counted from the console bytes, one column each, and not from the converted
    // word, which may hold more bytes than it takes columns.
    if (w.word.size() < kMaxWordLength) word.append(kMaxWordLength - w.word.size(), ' ');
    lines.push_back(word + "  " + right(std::to_string(w.students), 8) + "  " +
                    right(std::to_string(w.wrong), 6));
  }
  if (words.empty()) lines.push_back("(no word missed)");
  for (const StudentWords& s : students) {
    if (!s.note.empty()) lines.push_back("Note: " + inCharset(logNote(s), charset));
  }
  return lines;
}

std::string hardestWordsCsv(const std::vector<HardWord>& words) {
  std::string csv = "word,students,wrong\r\n";
  for (const HardWord& w : words) {
    // Only the word goes through csvField, as the counts are plain digits. The students' notes
    // have no place in these columns.
    csv += csvField(utf8FromConsole(w.word)) + "," + std::to_string(w.students) + "," +
           std::to_string(w.wrong) + "\r\n";
  }
  return csv;
}

std::string hardestWordsSection(const std::vector<HardWord>& words,
                                const std::vector<StudentWords>& students,
                                std::size_t windowTests) {
  std::string section = "<section class=\"words\">\n<h2>Hardest words</h2>\n<p>Missed in " +
                        lastTestsText(windowTests) + " of each student.</p>\n";
  if (words.empty()) {
    section += "<p>No word missed.</p>\n";
  } else {
    section +=
        "<table>\n<thead><tr><th>Word</th><th>Students</th><th>Wrong answers</th></tr></thead>\n"
        "<tbody>\n";
    for (const HardWord& w : words) {
      section += "<tr><td>" + html(w.word) + "</td><td class=\"n\">" + std::to_string(w.students) +
                 "</td><td class=\"n\">" + std::to_string(w.wrong) + "</td></tr>\n";
    }
    section += "</tbody>\n</table>\n";
  }
  for (const StudentWords& s : students) {
    if (!s.note.empty()) section += "<p class=\"note\">" + html(logNote(s)) + "</p>\n";
  }
  return section + "</section>\n";
}

std::vector<std::string> practiseLines(const StudentWords& words, std::size_t windowTests,
                                       TextCharset charset) {
  const std::vector<MissedWord> practise = wordsToPractise(words);
  std::vector<std::string> lines;
  if (practise.empty()) {
    lines.push_back("No words to practise from " + lastTestsText(windowTests) + ".");
  } else {
    lines.push_back("Words to practise from " + lastTestsText(windowTests) + " (wrong answers):");
    // Two blanks before each word; every console byte takes one column.
    std::string line;
    std::size_t width = 0;
    for (const MissedWord& w : practise) {
      const std::string count = " (" + std::to_string(w.wrong) + ")";
      // Two blanks, the word and its count: a word of 5 letters with 3 wrong answers takes 2 + 5 +
      // 4 = 11 columns. The sum uses console bytes for the same reason as the padding in
      // hardestWordsLines.
      const std::size_t itemWidth = 2 + w.word.size() + count.size();
      // The check for a width above 0 keeps an empty line from being pushed when the very first
      // item is too wide; such an item gets a line to itself.
      if (width > 0 && width + itemWidth > kLineWidth) {
        lines.push_back(line);
        line.clear();
        width = 0;
      }
      line += "  " + inCharset(w.word, charset) + count;
      width += itemWidth;
    }
    // The loop pushes a line only when the next item does not fit, so the last one is still
    // waiting here. It is never empty, since there is at least one word.
    lines.push_back(line);
  }
  // Added even when there is no word to practise, so that a log that could not be read is not
  // taken for a clean result.
  if (!words.note.empty()) lines.push_back("Note: " + inCharset(logNote(words), charset));
  return lines;
}

std::string practiseSection(const StudentWords& words, std::size_t windowTests) {
  const std::vector<MissedWord> practise = wordsToPractise(words);
  std::string section = "<h2>Words to practise</h2>\n";
  if (practise.empty()) {
    section += "<p>None from " + lastTestsText(windowTests) + ".</p>\n";
  } else {
    section += "<p>Missed in " + lastTestsText(windowTests) +
               " and not spelled right the first time since.</p>\n<table>\n<thead><tr>"
               "<th>Word</th><th>Wrong answers</th><th>Tests</th></tr></thead>\n<tbody>\n";
    for (const MissedWord& w : practise) {
      section += "<tr><td>" + html(w.word) + "</td><td class=\"n\">" + std::to_string(w.wrong) +
                 "</td><td class=\"n\">" + std::to_string(w.tests) + "</td></tr>\n";
    }
    section += "</tbody>\n</table>\n";
  }
  if (!words.note.empty()) section += "<p class=\"note\">" + html(logNote(words)) + "</p>\n";
  return section;
}

}  // namespace klovix
