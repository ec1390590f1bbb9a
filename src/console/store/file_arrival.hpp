#pragma once

#include <string>
#include <string_view>

namespace klovix {

// On the desktop every file of the directory is there from the start. The
// web edition's class folder may still be bringing a file into the directory
// when the program first names it (a first visit starts before every report
// has come); a file that is on its way must never look missing or empty, so
// every use of a name waits here until the file has come, or is known not to
// be coming. Both return at once when nothing is on its way.

// Waits for the file at `diskPath` (a path the store gives the file system).
void awaitFile(const std::string& diskPath);

// Waits for every file of `directory` whose name matches `diskPattern` (the
// file system's form of a checked pattern, with * and ?).
void awaitFiles(const std::string& directory, std::string_view diskPattern);

}  // namespace klovix
