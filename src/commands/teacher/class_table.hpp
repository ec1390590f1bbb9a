#pragma once

#include <string>
#include <vector>

#include "commands/teacher/class_reports.hpp"
#include "commands/teacher/output_style.hpp"
#include "commands/teacher/text_charset.hpp"

namespace klovix {

// The class overview as aligned lines of text, at most 79 columns while names
// and fields keep their usual lengths: the column header, one line a
// student, then a note for each report that did not read to its end.
std::vector<std::string> classTableLines(const std::vector<ClassRow>& rows, TextCharset charset,
                                         OutputStyle::Colour colour);

}  // namespace klovix
