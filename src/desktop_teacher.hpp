#pragma once

#include <span>
#include <string_view>

#include "present/modules/module_loader.hpp"
#include "startup/settings.hpp"

namespace klovix {

// Runs a teacher's command line (`klovix import ...`, `klovix class ...`)
// with the desktop's standard streams, printer and desktop opener. The exit
// status.
int runDesktopTeacher(std::span<const std::string_view> args, const Environment& environment,
                      BackendModules& modules);

}  // namespace klovix
