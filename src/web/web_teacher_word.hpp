#pragma once

#include <string>

namespace klovix {

struct ClassSettings;

// Before the teacher view shows anything: true when the class has no
// teacher's word, or it was given in this tab for the form stored now (the
// view opens again after each change it makes); otherwise the word is asked
// for on the program's screen, with the menu's own question, and true once
// it is given. False after three wrong tries, an empty answer or a word that
// cannot be checked here: the student's program then runs.
bool teacherViewLetsIn(const char* directory);

// The student's program is starting: a word given in this tab's teacher
// view no longer holds.
void forgetTeacherWordGiven();

// How the class's teacher's word leaves the teacher view's controls.
enum class ViewWord {
  None,    // no word is set: open
  Given,   // set, and given in this tab: open
  Closed,  // set (or changed) since it was given, or never given here
};
ViewWord viewWord(const ClassSettings& settings);

// What a control of the view closed by the word says.
inline constexpr const char* kViewClosedByWord =
    "The teacher's word has not been given here: open the teacher view again\n";

}  // namespace klovix
