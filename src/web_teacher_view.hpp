#pragma once

namespace klovix {

// The teacher's view of the web edition: the class overview page and its
// CSV, made by the same renderers as `klovix class --html` and `--csv` from
// the class files at `directory`, handed to the page. Returns the exit
// status of the overview.
int showTeacherView(const char* directory);

}  // namespace klovix
