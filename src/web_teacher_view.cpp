// The web edition's teacher view: the desktop's teacher commands, run on the
// browser's class files, their output given to the page.
#include "web_teacher_view.hpp"

#include <emscripten.h>

#include <array>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "teacher/cli/teacher_context.hpp"
#include "teacher/teacher_command.hpp"

// clang-format off
EM_JS(void, klovix_teacher_view, (const char* html, const char* csv, const char* problems), {
  klovixPage.teacherView(UTF8ToString(html), UTF8ToString(csv), UTF8ToString(problems));
});
// clang-format on

namespace klovix {
namespace {

// Runs one teacher command on `directory`; its standard output, and its
// standard error added to `problems`.
std::string runCommand(const char* directory, std::span<const std::string_view> args,
                       std::string& problems, int& status) {
  std::ostringstream out;
  std::ostringstream err;
  TeacherContext context{
      .directory = directory,
      .out = out,
      .err = err,
      .style = {.glyphs = OutputStyle::Glyphs::Unicode},
      .makePrinter = nullptr,
      .printerProblem = std::string("a browser prints from the page"),
      .openOnDesktop = nullptr,
  };
  // The overview alone: the other commands need what a browser has not.
  status = runClassOverview(args, context);
  problems += err.str();
  return out.str();
}

}  // namespace

int showTeacherView(const char* directory) {
  std::string problems;
  int status = 0;
  int csvStatus = 0;
  const std::array<std::string_view, 2> page = {"--html", "-"};
  const std::array<std::string_view, 1> table = {"--csv"};
  const std::string html = runCommand(directory, page, problems, status);
  const std::string csv = runCommand(directory, table, problems, csvStatus);
  klovix_teacher_view(html.c_str(), csv.c_str(), problems.c_str());
  return status;
}

}  // namespace klovix
