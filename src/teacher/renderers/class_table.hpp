#pragma once

#include <string>
#include <vector>

#include "teacher/cli/output_style.hpp"
#include "teacher/cli/text_charset.hpp"
#include "teacher/rows/class_reports.hpp"

namespace klovix {

// The class overview as aligned lines of text, at most 79 columns while names
// and fields keep their usual lengths: the column header, one line a
// student, then a note for each report that did not read to its end.
std::vector<std::string> classTableLines(const std::vector<ClassRow>& rows, TextCharset charset,
                                         OutputStyle::Colour colour);

}  // namespace klovix
