/*
 * Decides whether a command reserved for the teacher may go on. teacherLetsIn first asks the shell
 * whether the word was already given, then reads the stored form from the class settings, and only
 * when one is set hands it to teacherWordGiven for the tries. Success is noted in the shell, so a
 * command that restarts does not ask again. When the settings cannot be read or the word cannot be
 * checked, the answer is no.
 */
#include "commands/common/teacher_word.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "classfiles/class_settings.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/keys.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

constexpr int kTries = 3;

// Reads the word at the cursor, a star shown for each character. Esc clears
// what was typed.
std::string readHiddenWord(Console& console) {
  const int row = console.textScreen().cursorRow();
  const int col = console.textScreen().cursorCol();
  std::string word;
  // Repaints the cells of the current word, stars up to `length` and blanks after it. When the
  // word shrinks this must run before the resize: with 5 characters and 4 kept, the fifth cell is
  // blanked only while word.size() is still 5.
  const auto shownTo = [&](std::size_t length) {
    for (std::size_t i = 0; i < word.size(); ++i) {
      console.placeCursor(row, col + static_cast<int>(i));
      console.print(i < length ? "*" : " ", Separator::None);
    }
  };
  for (;;) {
    console.showCursor(row, col + static_cast<int>(word.size()));
    const Key key = console.waitKey();
    if (key.ch == keych::kEnter) break;
    if (key.ch == keych::kBackspace || key.ch == keych::kEscape) {
      // Testing for an empty word keeps size() - 1 from wrapping round when Backspace is pressed
      // with nothing typed.
      const std::size_t keep = key.ch == keych::kEscape || word.empty() ? 0 : word.size() - 1;
      shownTo(keep);
      word.resize(keep);
    } else if (key.isExtended() || key.ch < 32 || word.size() >= kMaxTeacherWordLength ||
               col + static_cast<int>(word.size()) >= console.widthCols()) {
      console.beep();
    } else {
      word += static_cast<char>(key.ch);
      shownTo(word.size());
    }
  }
  console.hideCursor();
  return word;
}

std::string askWord(Console& console, int tryNumber) {
  console.clearScreen();
  console.setColour(1);
  console.placeCursor(12, 1);
  console.print("Please Enter the ( ", Separator::None);
  console.setColour(2);
  console.print("TEACHER'S WORD", Separator::None);
  console.setColour(1);
  console.print(" ) ? ", Separator::None);
  console.setColour(2);
  if (tryNumber > 1) {
    // readHiddenWord starts its stars at the cursor, so the position after the question is kept
    // and restored around the hint on row 14.
    const int row = console.textScreen().cursorRow();
    const int col = console.textScreen().cursorCol();
    console.placeCursor(14, 30);
    console.print("Wrong word, try again", Separator::None);
    console.placeCursor(row, col);
  }
  return readHiddenWord(console);
}

// A message on rows 12 and 13, "Hit key for Menu" under it, a beep and a key.
void menuMessage(Console& console, std::string_view first, std::string_view second = {}) {
  console.clearScreen();
  console.setColour(2);
  const auto centred = [&](int row, std::string_view text) {
    // Cutting to 80 keeps the unsigned subtraction below from wrapping. A text of 22 characters
    // starts at column 58 / 2 + 1 = 30.
    text = text.substr(0, 80);
    console.placeCursor(row, static_cast<int>(80 - text.size()) / 2 + 1);
    console.print(text);
  };
  centred(12, first);
  if (!second.empty()) centred(13, second);
  console.placeCursor(15, 33);
  console.print("Hit key for Menu");
  console.beep();
  console.waitKey();
}

}  // namespace

bool teacherWordGiven(Console& console, const std::string& stored) {
  WordHasher* hasher = console.wordHasher();
  for (int tryNumber = 1; tryNumber <= kTries; ++tryNumber) {
    const std::string word = askWord(console, tryNumber);
    // Enter on an empty word gives up at once, without a message or a further try.
    if (word.empty()) return false;
    // Three results: right, wrong, or nullopt when there is no hasher or it cannot tell. Only a
    // wrong word leads to another try.
    const std::optional<bool> right = hasher ? hasher->matches(stored, word) : std::nullopt;
    if (!right) {
      menuMessage(console, "The teacher's word cannot be checked here",
                  hasher ? hasher->problem() : std::string());
      return false;
    }
    if (*right) return true;
    if (tryNumber < kTries) console.beep();  // the last one's message beeps
  }
  menuMessage(console, "Wrong word three times");
  return false;
}

bool teacherLetsIn(Shell& shell) {
  if (shell.teacherLetIn()) return true;
  Console& console = shell.console();
  std::string stored;
  try {
    stored = readClassSettings(console.files()).teacherWord;
  } catch (const Failure& failure) {
    // Settings that cannot be read may hold a word: the keys stay closed.
    menuMessage(console, "The teacher's word cannot be checked here",
                std::string(kClassSettingsName) +
                    " cannot be read: " + std::string(errorName(failure.code)));
    return false;
  }
  if (stored.empty()) return true;
  if (!teacherWordGiven(console, stored)) return false;
  shell.letTeacherIn();
  return true;
}

}  // namespace klovix
