#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "present/classfolder/folder_client.hpp"
#include "present/modules/module_loader.hpp"
#include "teacher/cli/teacher_context.hpp"

namespace klovix {

// Takes `--class URL` (or `--class=URL`) out of a teacher's command line:
// the address, or nullopt when the line has none. `missing` is set when the
// option has no value.
std::optional<std::string> takeClassFolderOption(std::vector<std::string_view>& args,
                                                 bool& missing);

// Makes the client of the folder at an address (ending in '/'); nullptr,
// with the reason in `problem`, when there is none.
using OpenFolderClient =
    std::function<std::unique_ptr<FolderClient>(const std::string& url, std::string& problem)>;

// The client of the klovix-dav module, loaded when first called.
OpenFolderClient moduleFolderClient(BackendModules& modules);

// Runs the teacher's command `args` on the class folder at `url` (a WebDAV
// folder): its files are read into a private copy, the command runs there,
// and what it changed is written back by the class folder's rules
// (FolderWriter). What the command prints comes only after the server took
// its changes. The exit status.
int runOnClassFolder(const std::string& url, const std::vector<std::string_view>& args,
                     TeacherContext& context, const OpenFolderClient& open);

// Runs a teacher's command line: on the class folder that `--class URL`
// names, else in the context's directory. The exit status.
int runTeacherCommandLine(std::span<const std::string_view> args, TeacherContext& context,
                          BackendModules& modules);

}  // namespace klovix
