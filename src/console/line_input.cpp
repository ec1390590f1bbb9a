#include "console/line_input.hpp"

#include <algorithm>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/keys.hpp"
#include "console/number_form.hpp"

namespace klovix {
namespace {

// Exit status after Ctrl+C, as for a program interrupted from the keyboard.
constexpr int kBreakExitStatus = 130;
constexpr const char* kBreak = "*Break*";

bool isWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The line being edited and where it stands on the screen. Positions are
// linear cell numbers: (row - 1) * width + (col - 1).
class LineEditor {
 public:
  LineEditor(Console& console, const std::function<void()>& onF2)
      : console_(console), onF2_(onF2), screen_(console.textScreen()), width_(screen_.widthCols()) {
    start_ = (screen_.cursorRow() - 1) * width_ + (screen_.cursorCol() - 1);
    startsPastEnd_ = screen_.cursorCol() > width_;
  }

  // Puts `text` on the line as typed keys would.
  void offer(std::string_view text) {
    for (const char ch : text) {
      if (!insertChar(ch)) break;
    }
  }

  std::string run() {
    for (;;) {
      showCursor();
      const Key key = console_.waitKey();
      if (key.isExtended()) {
        extendedKey(key.scan);
      } else if (key.ch == keych::kEnter) {
        break;
      } else if (!characterKey(key.ch)) {
        console_.hideCursor();
        finishLine();
        console_.print(kBreak);
        console_.present();
        throw ProgramEnd{kBreakExitStatus, kBreak};
      }
    }
    console_.hideCursor();
    finishLine();
    return line_;
  }

 private:
  // Returns false for Ctrl+C.
  bool characterKey(std::uint8_t ch) {
    switch (ch) {
      case keych::kCtrlC: return false;
      case keych::kBackspace:
        if (pos_ > 0) {
          --pos_;
          erase(pos_, 1);
        }
        return true;
      case keych::kEscape:
        insert_ = false;
        erase(0, line_.size());
        pos_ = 0;
        return true;
      case keych::kTab: {
        const std::size_t blanks = 8 - pos_ % 8;
        for (std::size_t i = 0; i < blanks; ++i) {
          if (!insertChar(' ')) break;
        }
        return true;
      }
      default: break;
    }
    if (ch < 32) {
      console_.beep();
    } else if (insert_ || pos_ == line_.size()) {
      insertChar(static_cast<char>(ch));
    } else {
      line_[pos_] = static_cast<char>(ch);
      redrawFrom(pos_, line_.size());
      ++pos_;
    }
    return true;
  }

  void extendedKey(std::uint8_t scanCode) {
    if (scanCode == scan::kF2 && onF2_) {
      onF2_();
      return;
    }
    switch (scanCode) {
      case scan::kInsert: insert_ = !insert_; return;
      case scan::kDelete:
        if (pos_ < line_.size()) erase(pos_, 1);
        return;
      case scan::kLeft:
        if (pos_ > 0) --pos_;
        break;
      case scan::kRight:
        if (pos_ < line_.size()) ++pos_;
        break;
      case scan::kHome: pos_ = 0; break;
      case scan::kEnd: pos_ = line_.size(); break;
      case scan::kCtrlLeft:
        while (pos_ > 0 && !isWordChar(line_[pos_ - 1])) --pos_;
        while (pos_ > 0 && isWordChar(line_[pos_ - 1])) --pos_;
        break;
      case scan::kCtrlRight:
        while (pos_ < line_.size() && isWordChar(line_[pos_])) ++pos_;
        while (pos_ < line_.size() && !isWordChar(line_[pos_])) ++pos_;
        break;
      case scan::kCtrlEnd: erase(pos_, line_.size() - pos_); break;
      default: console_.beep(); return;
    }
    insert_ = false;
  }

  bool insertChar(char ch) {
    if (line_.size() >= kMaxLineLength) {
      console_.beep();
      return false;
    }
    line_.insert(line_.begin() + static_cast<std::ptrdiff_t>(pos_), ch);
    redrawFrom(pos_, line_.size());
    ++pos_;
    return true;
  }

  void erase(std::size_t at, std::size_t count) {
    const std::size_t oldSize = line_.size();
    line_.erase(at, count);
    redrawFrom(at, oldSize);
  }

  // Redraws the line from index `from` and blanks cells up to `oldEnd`.
  void redrawFrom(std::size_t from, std::size_t oldEnd) {
    const std::size_t end = std::max(oldEnd, line_.size());
    if (end == 0) return;
    // Only the cells written need to be on the screen.
    keepOnScreen(start_ + static_cast<int>(end) - 1);
    for (std::size_t i = from; i < end; ++i) {
      const int cell = start_ + static_cast<int>(i);
      const char ch = i < line_.size() ? line_[i] : ' ';
      screen_.putCellAt(cell / width_ + 1, cell % width_ + 1, static_cast<std::uint8_t>(ch));
    }
  }

  // Scrolls until the cell `cell` lies within rows 1-24.
  void keepOnScreen(int cell) {
    while (cell >= TextScreen::kScrollRows * width_ && start_ >= width_) {
      screen_.scrollUp();
      start_ -= width_;
      cell -= width_;
    }
  }

  void showCursor() {
    if (atEndPastRow()) {
      // The cursor stands past the end of the row the line fills: it shows
      // in the last column, and nothing scrolls before a character needs
      // the next row.
      keepOnScreen(start_ + static_cast<int>(pos_) - 1);
      const int last = start_ + static_cast<int>(pos_) - 1;
      console_.showCursor(last / width_ + 1, width_);
      return;
    }
    const int cell = start_ + static_cast<int>(pos_);
    keepOnScreen(cell);
    console_.showCursor(cell / width_ + 1, cell % width_ + 1);
  }

  // Whether the edit position is the end of a line whose last character
  // (or, for an empty line, the text before it) filled a row exactly.
  bool atEndPastRow() const {
    const int cell = start_ + static_cast<int>(pos_);
    return pos_ == line_.size() && cell % width_ == 0 && (pos_ > 0 || startsPastEnd_);
  }

  // Leaves the text cursor after the line and ends it, so a line that exactly
  // fills its last row leaves no empty row.
  void finishLine() {
    const int end = start_ + static_cast<int>(line_.size());
    if (end % width_ == 0 && (!line_.empty() || startsPastEnd_)) {
      screen_.setCursorRaw(end / width_, width_ + 1);
    } else {
      keepOnScreen(end);
      const int cell = start_ + static_cast<int>(line_.size());
      screen_.setCursorRaw(cell / width_ + 1, cell % width_ + 1);
    }
    console_.endLine();
  }

  Console& console_;
  const std::function<void()>& onF2_;
  TextScreen& screen_;
  const int width_;
  int start_ = 0;
  bool startsPastEnd_ = false;
  std::string line_;
  std::size_t pos_ = 0;
  bool insert_ = false;
};

// An invalid line: one empty row under the typed line, then the message,
// after "Overflow" on a row of its own when the number was too large.
void askAgain(Console& console, NumberStatus status = NumberStatus::Invalid) {
  console.endLine();
  if (status == NumberStatus::Overflow) console.print("Overflow");
  console.print("Redo from start");
}

}  // namespace

std::string readLine(Console& console, const std::function<void()>& onF2,
                     std::string_view offered) {
  LineEditor editor(console, onF2);
  editor.offer(offered);
  return editor.run();
}

TextParse parseTextLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) return {TextStatus::Ok, std::string(line.substr(i + 1))};
    for (std::size_t j = close + 1; j < line.size(); ++j) {
      if (line[j] != ' ') return {TextStatus::Invalid, {}};
    }
    return {TextStatus::Ok, std::string(line.substr(i + 1, close - i - 1))};
  }
  std::string_view rest = line.substr(i);
  if (rest.find(',') != std::string_view::npos) return {TextStatus::Invalid, {}};
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  return {TextStatus::Ok, std::string(rest)};
}

std::string readText(Console& console, QuestionMark mark, const std::function<void()>& onF2,
                     std::string_view offered) {
  for (;;) {
    if (mark == QuestionMark::Yes) console.print("? ", Separator::None);
    const TextParse parsed = parseTextLine(readLine(console, onF2, offered));
    if (parsed.status == TextStatus::Ok) return parsed.value;
    askAgain(console);
    offered = {};
  }
}

float readNumber(Console& console, QuestionMark mark) {
  for (;;) {
    if (mark == QuestionMark::Yes) console.print("? ", Separator::None);
    const NumberParse parsed = parseNumberLine(readLine(console));
    if (parsed.status == NumberStatus::Ok) return parsed.value;
    askAgain(console, parsed.status);
  }
}

}  // namespace klovix
