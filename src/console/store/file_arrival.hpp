#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// On the desktop every file of the directory is there from the start. The
// web edition's class folder may still be bringing a file into the directory
// when the program first names it (a first visit starts before every report
// has come); a file on its way must never look missing or empty. A listing
// shows it, and every use of its name waits until it has come (or is known
// not to be coming). Both return at once when nothing is on its way.

// Waits for the file at `diskPath` (a path the store gives the file system).
void awaitFile(const std::string& diskPath);

// The names on disk of the files of `directory` that are on their way, of
// those whose names match `diskPattern` (the file system's form of a checked
// pattern, with * and ?).
std::vector<std::string> filesOnTheirWay(const std::string& directory,
                                         std::string_view diskPattern);

}  // namespace klovix
