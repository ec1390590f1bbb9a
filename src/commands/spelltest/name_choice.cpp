/*
 * Gathers the students' names from the listing of *.RPT files and lets one be picked on a
 * numbered, paged screen. Each turn of the key loop redraws the page, waits for one key and
 * applies it to the chosen index, the typed text and the page number, which the next drawing
 * reads. Typed text is matched afresh after a change, while an arrow or paging key drops it and
 * moves the choice directly. The list is held by reference, so it must outlive the choice.
 */
#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/spelltest/test_phases.hpp"
#include "console/console.hpp"
#include "console/keys.hpp"
#include "console/text_ops.hpp"

namespace klovix {
namespace {

// The page: four columns of 18 names, numbered down each column.
constexpr int kFirstRow = 4;
constexpr int kRowsPerColumn = 18;
constexpr int kColumns = 4;
constexpr int kColumnWidth = 20;
constexpr std::size_t kPerPage = static_cast<std::size_t>(kRowsPerColumn) * kColumns;
constexpr int kPageRow = 22;
constexpr int kQuestionRow = 24;

// The choice as it stands: which name is chosen, if any, and what the
// student has typed to choose it.
class NameChoice {
 public:
  NameChoice(Console& console, const std::vector<std::string>& names)
      : console_(console), names_(names) {}

  // The chosen name, or empty when the student leaves.
  std::string run() {
    for (;;) {
      draw();
      const Key key = console_.waitKey();
      if (key.isExtended()) {
        moveBy(key.scan);
      } else if (key.ch == keych::kEnter) {
        if (chosen_) return names_[*chosen_];
        // Text can stand here without a choice, as "0" does, so Enter leaves only when nothing is
        // typed and beeps otherwise.
        if (typed_.empty()) return {};
        console_.beep();
      } else if (key.ch == keych::kEscape) {
        return {};
      } else if (key.ch == keych::kBackspace) {
        if (!typed_.empty()) typed_.pop_back();
        chooseTyped();
      } else {
        typeKey(key.ch);
      }
    }
  }

 private:
  // Rounds up: 72 names give 143 / 72 = 1 page, 73 give 144 / 72 = 2.
  std::size_t pages() const { return (names_.size() + kPerPage - 1) / kPerPage; }

  void typeKey(std::uint8_t ch) {
    // What begins with a digit is a number, in digits alone; a name's first
    // letters may go on with digits.
    const bool digit = ch >= '0' && ch <= '9';
    const bool mixed = !typed_.empty() && typed_[0] >= '0' && typed_[0] <= '9' && !digit;
    if (ch < 32 || mixed || typed_.size() >= 8) {
      console_.beep();
      return;
    }
    typed_ += static_cast<char>(ch);
    // The match drops the old choice before it looks, so after a refused character is taken off
    // again it must run once more for the text that remains.
    if (!chooseTyped()) {
      typed_.pop_back();
      chooseTyped();
      console_.beep();
    }
  }

  // Chooses by the number or the first letters typed; false when nothing fits.
  bool chooseTyped() {
    chosen_.reset();
    if (typed_.empty()) return true;
    if (typed_[0] >= '0' && typed_[0] <= '9') {
      // Cannot throw: typeKey lets only digits follow a first digit, and eight at most.
      const std::size_t n = std::stoul(typed_);
      // With 90 names, "75" chooses index 74 and turns to page 74 / 72 = 1, the second.
      if (n >= 1 && n <= names_.size()) chosen_ = n - 1;
      if (chosen_) page_ = *chosen_ / kPerPage;
      // Zero passes without choosing, so a number may start with it: "0", then "07" for the
      // seventh name.
      return n <= names_.size();
    }
    const std::string prefix = upperCase(typed_);
    // The first fit in list order wins; more letters narrow it down.
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i].starts_with(prefix)) {
        chosen_ = i;
        break;
      }
    }
    if (chosen_) page_ = *chosen_ / kPerPage;
    return chosen_.has_value();
  }

  void moveBy(std::uint8_t scanCode) {
    typed_.clear();
    // Needs at least one name, or the subtraction wraps round; studentName calls here only with a
    // list that has some.
    const std::size_t last = names_.size() - 1;
    // With nothing chosen, the move starts from the first name of the page on view, and Up or Down
    // then chooses that name itself instead of stepping past it.
    std::size_t at = chosen_.value_or(page_ * kPerPage);
    const bool hadChoice = chosen_.has_value();
    switch (scanCode) {
      case scan::kUp: at = hadChoice && at > 0 ? at - 1 : at; break;
      case scan::kDown: at = hadChoice ? std::min(at + 1, last) : at; break;
      case scan::kLeft: at = at >= kRowsPerColumn ? at - kRowsPerColumn : 0; break;
      // A column is 18 names, so Right from index 60 gives 78 and the page follows to the second;
      // near the end it stops at the last name.
      case scan::kRight: at = std::min(at + kRowsPerColumn, last); break;
      case scan::kPageUp: at = page_ > 0 ? (page_ - 1) * kPerPage : 0; break;
      case scan::kPageDown: at = page_ + 1 < pages() ? (page_ + 1) * kPerPage : at; break;
      case scan::kHome: at = 0; break;
      case scan::kEnd: at = last; break;
      default: console_.beep(); return;
    }
    chosen_ = at;
    page_ = at / kPerPage;
  }

  void draw() {
    console_.clearScreen();
    console_.setColour(1);
    console_.placeCursor(2, 1);
    console_.print("Type your number or the first letters of your NAME, or use the arrow keys;");
    console_.print("then press Enter.");
    const std::size_t first = page_ * kPerPage;
    for (std::size_t i = first; i < std::min(first + kPerPage, names_.size()); ++i) drawName(i);
    console_.setColour(1, 0);
    if (pages() > 1) {
      console_.placeCursor(kPageRow, 1);
      console_.print("Page " + std::to_string(page_ + 1) + " of " + std::to_string(pages()) +
                     ": PgDn for the next page, PgUp for the one before");
    }
    console_.placeCursor(kQuestionRow, 1);
    console_.print("Please Enter Your ( ", Separator::None);
    console_.setColour(2);
    console_.print("NAME", Separator::None);
    console_.setColour(1);
    console_.print(" ) ? ", Separator::None);
    console_.setColour(2);
    // Typed text is shown as typed, even when it already fits a name; the full name appears only
    // after a move by key.
    const std::string answer = !typed_.empty() ? typed_ : chosen_ ? names_[*chosen_] : "";
    console_.print(answer, Separator::None);
    // The question before the answer is 20 + 4 + 5 = 29 characters, so the answer starts at column
    // 30.
    console_.showCursor(kQuestionRow, 30 + static_cast<int>(answer.size()));
  }

  void drawName(std::size_t i) {
    // Index 40 falls in the third column, fifth place: row 4 + 4 = 8, column 1 + 20 * 2 = 41,
    // numbered 41.
    const std::size_t onPage = i % kPerPage;
    const int row = kFirstRow + static_cast<int>(onPage % kRowsPerColumn);
    const int col = 1 + kColumnWidth * static_cast<int>(onPage / kRowsPerColumn);
    std::string number = std::to_string(i + 1);
    number.insert(0, 4 - std::min<std::size_t>(4, number.size()), ' ');
    console_.placeCursor(row, col);
    console_.setColour(9, 0);
    console_.print(number + "  ", Separator::None);
    if (chosen_ == i) console_.setColour(0, 7);
    std::string name = names_[i];
    // Pads to eight so that the highlight has the same width for short names.
    name.resize(8, ' ');
    console_.print(name, Separator::None);
  }

  Console& console_;
  const std::vector<std::string>& names_;
  std::optional<std::size_t> chosen_;
  std::string typed_;
  std::size_t page_ = 0;
};

}  // namespace

std::vector<std::string> enrolledNames(FileStore& files) {
  std::vector<std::string> names;
  for (const std::string& entry : files.listing("*.RPT").entries) {
    if (entry.find("<DIR>") != std::string::npos) continue;
    // The name fills the entry's first eight characters, padded with blanks that are stripped
    // below.
    std::string base = entry.substr(0, 8);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    names.push_back(std::move(base));
  }
  return names;
}

std::string chooseStudentName(Console& console, const std::vector<std::string>& names) {
  std::string name = NameChoice(console, names).run();
  // Drawing the question turns the cursor on, so it is turned off however the choice ended.
  console.hideCursor();
  return name;
}

}  // namespace klovix
