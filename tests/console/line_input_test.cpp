/*
 * Checks the line editor and the text and number questions built on it by scripting keys into a
 * headless console and reading back the line, screen cells, cursor and bell count. Keys are queued
 * first and the reading call then consumes them, so a script normally ends in "\r"; a script that
 * runs out ends the read with a ProgramEnd exception, which some tests use to look at the screen
 * in mid-edit. Rejected answers are scripted together with the answer that follows them, since the
 * asking functions loop until one is accepted. The last tests cover the F2 action, key polling and
 * type-ahead.
 */
#include "console/line_input.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console/failure.hpp"
#include "support/headless_console.hpp"

namespace klovix {
namespace {

using testing::HeadlessConsole;

constexpr Key kLeft = Key::extended(scan::kLeft);
constexpr Key kRight = Key::extended(scan::kRight);
constexpr Key kHome = Key::extended(scan::kHome);
constexpr Key kEnd = Key::extended(scan::kEnd);
constexpr Key kInsert = Key::extended(scan::kInsert);
constexpr Key kDelete = Key::extended(scan::kDelete);
constexpr Key kCtrlLeft = Key::extended(scan::kCtrlLeft);
constexpr Key kCtrlRight = Key::extended(scan::kCtrlRight);
constexpr Key kCtrlEnd = Key::extended(scan::kCtrlEnd);
constexpr Key kUp = Key::extended(scan::kUp);

// A key sequence: text typed as characters, with special keys between.
struct Keys {
  std::vector<Key> keys;
  // Stops at the first zero byte, so a zero character cannot be typed this way. The cast keeps
  // bytes above 127 from turning negative where char is signed.
  Keys& operator<<(const char* text) {
    for (; *text; ++text) keys.push_back(Key::character(static_cast<std::uint8_t>(*text)));
    return *this;
  }
  Keys& operator<<(Key key) {
    keys.push_back(key);
    return *this;
  }
};

// Starts a chain on a temporary. The << operators return a reference to it, so the result has to
// be copied or used within the same full expression, as the callers here do.
Keys keys() { return {}; }

void typeAll(HeadlessConsole& h, const Keys& k) {
  for (Key key : k.keys) h.display.typeKey(key);
}

struct EditCase {
  const char* name;
  Keys keys;
  std::string line;
  int bells;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in EditCase's namespace;
// failures then show the case name, not the object's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class LineEditorKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(LineEditorKeys, GiveTheLine) {
  const EditCase& c = GetParam();
  HeadlessConsole h;
  typeAll(h, c.keys);
  EXPECT_EQ(readLine(h.console), c.line);
  EXPECT_EQ(h.display.bells(), c.bells);
}

// In "OverwriteIsTheDefault" two Lefts put the cursor on the a of "cat", and u replaces it. In
// "MovingTurnsInsertOff" the a replaces the x; were insert mode still on, the line would be "cax".
// The tab case pads "ab" with six spaces to length 8 before the c. The string "dog\x1b" is split
// from "cat" because c and a are hex digits and would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEditorKeys,
    ::testing::Values(
        EditCase{"Plain", keys() << "cat\r", "cat", 0},
        EditCase{"BackspaceRemovesBefore", keys() << "catt\b\r", "cat", 0},
        EditCase{"BackspaceAtStartDoesNothing", keys() << "\bab\r", "ab", 0},
        EditCase{"OverwriteIsTheDefault", keys() << "cat" << kLeft << kLeft << "u\r", "cut", 0},
        EditCase{"InsertMode", keys() << "ct" << kLeft << kInsert << "a\r", "cat", 0},
        EditCase{"MovingTurnsInsertOff",
                 keys() << "cx" << kInsert << kLeft << kRight << kLeft << "a\r", "ca", 0},
        EditCase{"DeleteRemovesAt", keys() << "caat" << kHome << kRight << kDelete << "\r", "cat",
                 0},
        EditCase{"EndThenAppend", keys() << "ca" << kHome << kEnd << "t\r", "cat", 0},
        EditCase{"EscapeErasesTheLine",
                 keys() << "dog\x1b"
                        << "cat\r",
                 "cat", 0},
        EditCase{"CtrlEndErasesToTheEnd",
                 keys() << "catfish" << kLeft << kLeft << kLeft << kLeft << kCtrlEnd << "\r", "cat",
                 0},
        EditCase{"CtrlLeftMovesByWords", keys() << "ice cream" << kCtrlLeft << kInsert << "X\r",
                 "ice Xcream", 0},
        EditCase{"CtrlRightMovesByWords",
                 keys() << "ice cream" << kHome << kCtrlRight << kInsert << "X\r", "ice Xcream", 0},
        EditCase{"TabFillsToMultipleOfEight", keys() << "ab\tc\r", "ab      c", 0},
        EditCase{"OtherControlKeysBeep", keys() << "a\x01\x02" << kUp << "b\r", "ab", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// The 256th character, y, is refused with one bell and leaves the line as it was, while Enter
// still works on the full line.
TEST(LineEditor, TakesAt255CharactersAndBeepsAtThe256th) {
  HeadlessConsole h;
  const std::string full(255, 'x');
  typeAll(h, keys() << full.c_str() << "y\r");
  EXPECT_EQ(readLine(h.console), full);
  EXPECT_EQ(h.display.bells(), 1);
}

TEST(LineEditor, EchoesAtTheCursorAndEndsTheLine) {
  HeadlessConsole h;
  h.console.placeCursor(12, 31);
  typeAll(h, keys() << "cat\r");
  readLine(h.console);
  // The fourth cell is read too, to show that Enter itself leaves no mark after the word.
  EXPECT_EQ(h.at(12, 31, 4), "cat ");
  EXPECT_EQ(h.console.textScreen().cursorRow(), 13);
  EXPECT_EQ(h.console.textScreen().cursorCol(), 1);
}

TEST(LineEditor, ShowsTheCursorOnlyWhileEditing) {
  HeadlessConsole h;
  h.console.placeCursor(5, 10);
  typeAll(h, keys() << "ab\r");
  readLine(h.console);
  // A fresh frame is needed here, as the last one drawn may date from the editing, when the cursor
  // was shown.
  h.console.present();
  EXPECT_FALSE(h.display.lastFrame().cursorVisible);
}

TEST(LineEditor, ALineFillingItsRowLeavesNoEmptyRow) {
  HeadlessConsole h;
  // Ten characters from column 71 fill columns 71 to 80 exactly, so Enter must end on row 4 and
  // not skip on to row 5.
  h.console.placeCursor(3, 71);
  typeAll(h, keys() << "0123456789\r");
  readLine(h.console);
  EXPECT_EQ(h.console.textScreen().cursorRow(), 4);
}

// The frame a backend is given while the line is edited, after `typed`.
Frame frameWhileEditing(HeadlessConsole& h, const Keys& typed) {
  // The callers pass no Enter, so readLine leaves through ProgramEnd and the last frame is still
  // one of the editor's.
  typeAll(h, typed);
  try {
    readLine(h.console);
  } catch (const ProgramEnd&) {
    // The script ran out while the editor waited for the next key.
  }
  return h.display.lastFrame();
}

// Past the end of a row the visible cursor stays in its last column, and the
// screen scrolls only when a character is written on the next row.
TEST(LineEditor, CursorPastTheRowStaysInItsLastColumn) {
  // Starting at column 49, 32 characters end in column 80. On row 24 the tenth character fills the
  // row without scrolling; the eleventh scrolls it up and lands in column 1, leaving the cursor in
  // column 2 and columns 71 to 80 blank. In the last case A and B fill columns 79 and 80, and Left
  // moves from past the end onto the B, so the visible column is 80 before and after. A null row24
  // skips the row check.
  const struct {
    const char* name;
    int row;
    int col;
    Keys typed;
    int cursorRow;
    int cursorCol;
    const char* row24;  // what row 24 holds from column 71 on
  } cases[] = {
      {"CountQuestion", 12, 49, keys() << std::string(32, 'A').c_str(), 12, 80, nullptr},
      {"LastRowFilled", 24, 71, keys() << "0123456789", 24, 80, "0123456789"},
      {"LastRowThenOneMore", 24, 71, keys() << "0123456789X", 24, 2, "          "},
      {"BackFromThePastEnd", 12, 79, keys() << "AB" << kLeft, 12, 80, nullptr},
  };
  for (const auto& c : cases) {
    HeadlessConsole h;
    h.console.placeCursor(c.row, c.col);
    const Frame frame = frameWhileEditing(h, c.typed);
    EXPECT_TRUE(frame.cursorVisible) << c.name;
    EXPECT_EQ(frame.cursorRow, c.cursorRow) << c.name;
    EXPECT_EQ(frame.cursorCol, c.cursorCol) << c.name;
    if (c.row24 != nullptr) {
      EXPECT_EQ(h.at(24, 71, 10), c.row24) << c.name;
    }
  }
}

TEST(LineEditor, AnEmptyLineAfterAFullRowEndsOneRowDown) {
  HeadlessConsole h;
  h.console.placeCursor(3, 79);
  // The prompt takes columns 79 and 80, so the cursor is already past the row's end before any key
  // is read.
  h.console.print("? ", Separator::None);
  typeAll(h, keys() << "\r");
  readLine(h.console);
  EXPECT_EQ(h.console.textScreen().cursorRow(), 4);
  EXPECT_EQ(h.console.textScreen().cursorCol(), 1);
}

TEST(LineEditor, CtrlCShowsBreakAndEndsTheProgram) {
  HeadlessConsole h;
  h.console.placeCursor(5, 1);
  typeAll(h, keys() << "ab\x03");
  try {
    readLine(h.console);
    FAIL() << "Ctrl+C did not end the program";
  } catch (const ProgramEnd& end) {
    EXPECT_NE(end.exitStatus, 0);
    EXPECT_EQ(end.farewell, "*Break*");
  }
  EXPECT_EQ(h.at(6, 1, 7), "*Break*");
}

// For a line that is not valid, the value is not compared.
struct ValueCase {
  const char* typed;
  bool valid;
  const char* value;
};

// Unquoted text loses its outer blanks and may hold no comma. Quotes keep both blanks and commas,
// the closing quote may be left out, and only blanks may follow it. An empty or blank line is a
// valid empty value.
TEST(TextValues, FollowTheQuotingAndCommaRules) {
  const ValueCase cases[] = {
      {"SMITH, JOHN", false, ""},
      {"\"SMITH, JOHN\"", true, "SMITH, JOHN"},
      {"  cat  ", true, "cat"},
      {"\t cat", true, "cat"},
      {"\"  ice  \"", true, "  ice  "},
      {"\"open quote", true, "open quote"},
      {"\"a\" b", false, ""},
      {"\"a\"   ", true, "a"},
      {"", true, ""},
      {"    ", true, ""},
  };
  for (const ValueCase& c : cases) {
    const TextParse parsed = parseTextLine(c.typed);
    EXPECT_EQ(parsed.status == TextStatus::Ok, c.valid) << c.typed;
    if (c.valid) {
      EXPECT_EQ(parsed.value, c.value) << c.typed;
    }
  }
}

TEST(ReadText, InvalidLineAsksAgainUnderAnEmptyRow) {
  HeadlessConsole h;
  h.console.placeCursor(10, 1);
  h.console.print("Name ", Separator::None);
  // Both answers are queued at once: the comma makes the first invalid, and the quoted one answers
  // the repeated question. Row 13 shows only the question mark, because "Name " was printed by the
  // caller and is not repeated.
  h.display.type("SMITH, JOHN\r\"SMITH, JOHN\"\r");
  EXPECT_EQ(readText(h.console, QuestionMark::Yes), "SMITH, JOHN");
  EXPECT_EQ(h.at(10, 1, 18), "Name ? SMITH, JOHN");
  EXPECT_EQ(h.at(11, 1, 5), "     ");
  EXPECT_EQ(h.at(12, 1, 15), "Redo from start");
  EXPECT_EQ(h.at(13, 1, 3), "? \"");
}

// An offered text stands on the line as typed, cursor after it; a line asked
// for again after "Redo from start" starts empty.
TEST(ReadText, OfferedTextIsEditedLikeTypedText) {
  struct Case {
    const char* keys;
    const char* value;
  };
  // Backspace works on the offered text, so "\b2" turns WEEK1 into WEEK2. In the last case the
  // line becomes "WEEK1,X", which the comma makes invalid; the second line gives "cat" and not
  // "WEEK1cat".
  const Case cases[] = {
      {"\r", "WEEK1"},          {"\b2\r", "WEEK2"},   {"\x1b\r", ""},
      {"\x1bweek3\r", "week3"}, {",X\rcat\r", "cat"},
  };
  for (const Case& c : cases) {
    HeadlessConsole h;
    h.console.placeCursor(5, 1);
    h.display.type(c.keys);
    EXPECT_EQ(readText(h.console, QuestionMark::No, {}, "WEEK1"), c.value) << c.keys;
  }
  HeadlessConsole shown;
  shown.console.placeCursor(5, 3);
  try {
    readLine(shown.console, {}, "WEEK1");
  } catch (const ProgramEnd&) {
    // The script ran out while the editor waited for the first key.
  }
  EXPECT_EQ(shown.at(5, 3, 5), "WEEK1");
  // WEEK1 covers columns 3 to 7, which puts the cursor in column 8.
  EXPECT_EQ(shown.display.lastFrame().cursorCol, 8);
}

TEST(ReadNumber, EmptyGivesZeroAndBadInputAsksAgain) {
  HeadlessConsole h;
  // The first call uses up only the empty line; the second rejects "12ABC" and goes on to "-7".
  // The rejected line stands on row 2, so the message comes on row 4, below an empty row.
  h.display.type("\r12ABC\r-7\r");
  EXPECT_EQ(readNumber(h.console, QuestionMark::No), 0);
  EXPECT_EQ(readNumber(h.console, QuestionMark::No), -7);
  EXPECT_EQ(h.at(4, 1, 15), "Redo from start");
}

TEST(ReadNumber, OverflowIsShownBeforeAskingAgain) {
  HeadlessConsole h;
  // 1E40 would fit a double but lies beyond single precision, whose largest value is about 3.4E38.
  h.display.type("1E40\r5\r");
  EXPECT_EQ(readNumber(h.console, QuestionMark::No), 5);
  EXPECT_EQ(h.at(2, 1, 8), "        ");
  EXPECT_EQ(h.at(3, 1, 8), "Overflow");
  EXPECT_EQ(h.at(4, 1, 15), "Redo from start");
}

}  // namespace
}  // namespace klovix

namespace klovix {
namespace {

TEST(LineEditorF2, RunsItsActionAndLeavesTheLineAndCursorAlone) {
  testing::HeadlessConsole h;
  int said = 0;
  std::vector<std::string> rows;
  std::vector<int> cursorCols;
  // Runs in the middle of readLine, so it sees the line as it stands at each F2. The frame has to
  // be presented first for its cursor column to be current.
  const std::function<void()> onF2 = [&] {
    ++said;
    rows.push_back(h.at(1, 1, 3));
    h.console.present();
    cursorCols.push_back(h.display.lastFrame().cursorCol);
  };
  // Left puts the cursor on the t in column 2, where the first F2 finds it. The a is then inserted
  // before the t, so the second F2 sees "cat" with the cursor in column 3.
  for (const Key key : {Key::character('c'), Key::character('t'), Key::extended(scan::kLeft),
                        Key::extended(scan::kInsert), Key::extended(scan::kF2), Key::character('a'),
                        Key::extended(scan::kF2), Key::character('\r')}) {
    h.display.typeKey(key);
  }
  // Insert mode, switched on before F2, is still on after it.
  EXPECT_EQ(readLine(h.console, onF2), "cat");
  EXPECT_EQ(said, 2);
  EXPECT_EQ(rows, (std::vector<std::string>{"ct ", "cat"}));
  EXPECT_EQ(cursorCols, (std::vector<int>{2, 3}));
  EXPECT_EQ(h.display.bells(), 0);

  // With no action given, F2 is a key of no use and beeps.
  testing::HeadlessConsole plain;
  plain.display.typeKey(Key::extended(scan::kF2));
  plain.display.type("a\r");
  EXPECT_EQ(readLine(plain.console), "a");
  EXPECT_EQ(plain.display.bells(), 1);
}

TEST(KeyPoll, GivesNothingOrTheOldestKeyInItsTwoForms) {
  testing::HeadlessConsole h;
  EXPECT_EQ(h.console.keyPoll(), "");
  h.display.typeAhead("a");
  h.display.typeAheadKey(Key::extended(scan::kF1));
  EXPECT_EQ(h.console.keyPoll(), "a");
  // An extended key comes as a zero byte and its scan code; the explicit length 2 is needed
  // because the zero would otherwise end the string.
  EXPECT_EQ(h.console.keyPoll(), std::string("\0\x3b", 2));
  EXPECT_EQ(h.console.keyPoll(), "");
}

TEST(DiscardTypeAhead, DropsWhatArrivedDuringAPause) {
  testing::HeadlessConsole h;
  h.display.typeAhead("zz");
  h.console.pause(std::chrono::milliseconds(5));
  // Keys given to type() are not type-ahead: the discard comes after both calls, yet drops only
  // "zz" and leaves the a for waitKey.
  h.display.type("a");
  h.console.discardTypeAhead();
  EXPECT_EQ(h.console.waitKey(), Key::character('a'));
  ASSERT_EQ(h.display.pauses().size(), 1u);
  EXPECT_EQ(h.display.pauses()[0], std::chrono::milliseconds(5));
}

}  // namespace
}  // namespace klovix
