#pragma once

namespace klovix {

class Shell;

// Menu key 6: the spelling test, from the student's name to the line
// appended to the student's report.
void spellingTest(Shell& shell);

}  // namespace klovix
