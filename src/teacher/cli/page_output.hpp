#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "teacher/cli/teacher_context.hpp"

namespace klovix {

// Writes a page, piece by piece, to the stream it is given.
using PageWriter = std::function<void(std::ostream&)>;

// Writes a page the teacher asked for to `path` ("-" is standard output);
// nothing on success, otherwise the reason ("cannot write PATH: why").
std::optional<std::string> writePage(TeacherContext& context, std::string_view path,
                                     const PageWriter& write);

// Prints `lines` as one printout named `title` on the printer of the setting.
// Nothing on success, otherwise one line for the user about the printer.
std::optional<std::string> printLines(TeacherContext& context, std::string_view title,
                                      const std::vector<std::string>& lines);

// --html FILE and --open: writes the page and shows it. The exit status; the
// reasons of a failure go to standard error after `command`. A page written
// to a file is announced as "PATH: WRITTEN" when `written` is not empty.
int deliverPage(TeacherContext& context, std::string_view command, std::string_view path, bool open,
                const PageWriter& write, const std::string& written = "");

}  // namespace klovix
