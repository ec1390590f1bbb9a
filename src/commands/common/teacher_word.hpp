#pragma once

#include <string>

namespace klovix {

class Console;
class Shell;

// Asks for the teacher's word whose stored form is `stored` (three tries).
// True once it is given; false, after its screen, when it was not given,
// was wrong three times or cannot be checked here.
bool teacherWordGiven(Console& console, const std::string& stored);

// The teacher's word before a command only the teacher may run. Without a
// word set for the class this shows nothing and lets the command go on.
// With one, it asks for it (three tries) unless the command was let in
// already before starting itself again. False, after its screen, when the
// word was not given, was wrong three times or cannot be checked here: the
// command then returns to the main menu.
bool teacherLetsIn(Shell& shell);

}  // namespace klovix
