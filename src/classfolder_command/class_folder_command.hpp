#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "present/modules/module_loader.hpp"
#include "teacher/cli/teacher_context.hpp"

namespace klovix {

// Takes `--class URL` (or `--class=URL`) out of a teacher's command line:
// the address, or nullopt when the line has none. `missing` is set when the
// option has no value.
std::optional<std::string> takeClassFolderOption(std::vector<std::string_view>& args,
                                                 bool& missing);

// Runs the teacher's command `args` on the class folder at `url` (a WebDAV
// folder): its files are read into a private temporary directory, the
// command runs there, and what an import made is written back with
// conditional requests. The exit status.
int runOnClassFolder(const std::string& url, const std::vector<std::string_view>& args,
                     TeacherContext& context, BackendModules& modules);

// Runs a teacher's command line: on the class folder that `--class URL`
// names, else in the context's directory. The exit status.
int runTeacherCommandLine(std::span<const std::string_view> args, TeacherContext& context,
                          BackendModules& modules);

}  // namespace klovix
