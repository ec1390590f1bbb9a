#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace klovix {

class Console;

enum class QuestionMark { No, Yes };

// The longest line the editor takes; one more character beeps.
constexpr std::size_t kMaxLineLength = 255;

// Edits one line at the cursor with the whole line editor and returns it as
// typed; the line is ended afterwards. Ctrl+C shows "*Break*" and ends the
// program.
// `onF2`, when given, is what the F2 key does; the line and the cursor stay
// as they are. Without it F2 beeps like every key the editor does not know.
// `offered`, when given, stands on the line as if typed, the cursor after it:
// Enter takes it, Esc clears it.
std::string readLine(Console& console, const std::function<void()>& onF2 = {},
                     std::string_view offered = {});

// Reads a text value: quoted or up to a comma, outer blanks removed. An
// invalid line is answered with "Redo from start" and read again, empty.
std::string readText(Console& console, QuestionMark mark, const std::function<void()>& onF2 = {},
                     std::string_view offered = {});

// Reads a number value; an empty line gives 0. Invalid lines and values
// beyond single precision are answered with "Redo from start" and read again.
float readNumber(Console& console, QuestionMark mark);

enum class TextStatus { Ok, Invalid };

struct TextParse {
  TextStatus status = TextStatus::Invalid;
  std::string value;
};

// The text-value rule on its own, for tests and for callers that already
// hold a line.
TextParse parseTextLine(std::string_view line);

}  // namespace klovix
