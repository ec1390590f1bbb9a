#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "teacher/cli/text_charset.hpp"
#include "teacher/rows/missed_words.hpp"

namespace klovix {

// "the last 5 tests" or "the last test".
std::string lastTestsText(std::size_t tests);

// The class's hardest words as aligned lines: a title, the column header, one
// line a word, then a note for each log that did not read to its end.
std::vector<std::string> hardestWordsLines(const std::vector<HardWord>& words,
                                           const std::vector<StudentWords>& students,
                                           std::size_t windowTests, TextCharset charset);

// The same as CSV (the form of the class CSV): word, students, wrong.
std::string hardestWordsCsv(const std::vector<HardWord>& words);

// The "Hardest words" section of a page: a heading, a table and the notes.
std::string hardestWordsSection(const std::vector<HardWord>& words,
                                const std::vector<StudentWords>& students, std::size_t windowTests);

// The words one student has to practise, under the table of the report: a
// heading line and the words with their wrong answers, wrapped at 79 columns.
std::vector<std::string> practiseLines(const StudentWords& words, std::size_t windowTests,
                                       TextCharset charset);

// The same as a section of the student's page.
std::string practiseSection(const StudentWords& words, std::size_t windowTests);

}  // namespace klovix
