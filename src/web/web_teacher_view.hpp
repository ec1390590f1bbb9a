#pragma once

namespace klovix {

// Where the page mounts the class's files; the path line of the file
// listings shows it.
inline constexpr const char* kWebClassDirectory = "/klovix";

// The teacher's view of the web edition: the class overview page and its
// CSV, made by the same renderers as `klovix class --html` and `--csv` from
// the class files at `directory`, handed to the page. Returns the exit
// status of the overview. The page also gets each student's words to
// practise, under the student's chart, and the names of the students whose
// missed words are kept, for klovix_make_practice.
int showTeacherView(const char* directory);

}  // namespace klovix
