/*
 * Drives the start of the spelling test, where the student's name and then the list are chosen,
 * through keys queued on the display before `runTest` plays them. The first fixture turns the
 * roster on, so names are picked from numbered pages; the second sets an assigned list that is
 * offered as the answer. Screens are checked by text and colour, and the choice itself by which
 * report receives the record of a finished test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "commands/spelltest/spelltest_fixture.hpp"
#include "console/keys.hpp"

namespace klovix {
namespace {

using testing::SpellTest;

// What one faultless test of WEEK1 leaves in a report that was empty before. The reports have to
// be emptied between runs for the comparison to hold.
const std::string kPerfectRecord = "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n";
constexpr Key kDown = Key::extended(scan::kDown);
constexpr Key kUp = Key::extended(scan::kUp);
constexpr Key kRight = Key::extended(scan::kRight);
constexpr Key kPageDown = Key::extended(scan::kPageDown);

// A class of ANN, BOB, BONNIE and CARL with the roster on, and a list of one
// word.
class RosterChoice : public SpellTest {
 protected:
  RosterChoice() {
    // ANN is not written here, though the tests count on her as number 1; her report comes with
    // the base fixture.
    for (const char* name : {"BOB", "BONNIE", "CARL"}) writeFile(std::string(name) + ".RPT", "");
    writeFile("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
    writeList("WEEK1", {"CAT"});
  }

  // Types `keys` one by one, a std::string's bytes as character keys.
  void press(const std::vector<Key>& keys) {
    // Only queues the keys: nothing reacts until `runTest`, so several calls build up one script.
    for (const Key key : keys) display.typeKey(key);
  }
  void press(const std::string& chars) { display.type(chars); }

  // Runs a whole test after the name was chosen, then checks who took it.
  void finishAndExpectRecordOf(const std::string& student) {
    // Names the list, starts, spells CAT right twice and leaves the last screen with "k".
    press("WEEK1\r CAT\rCAT\rk");
    runTest();
    // All four reports are compared, so a record that went to the wrong student fails too.
    for (const char* name : {"ANN", "BOB", "BONNIE", "CARL"})
      EXPECT_EQ(readFile(std::string(name) + ".RPT"), name == student ? kPerfectRecord : "")
          << name;
  }
};

TEST_F(RosterChoice, ShowsTheEnrolledStudentsNumberedWithTheQuestionBelow) {
  press(" 6");
  runTest();
  EXPECT_EQ(row(2).substr(0, 74),
            "Type your number or the first letters of your NAME, or use the arrow keys;");
  EXPECT_EQ(at(3, 1, 17), "then press Enter.");
  EXPECT_EQ(at(4, 1, 12), "   1  ANN   ");
  EXPECT_EQ(at(5, 1, 12), "   2  BOB   ");
  EXPECT_EQ(at(6, 1, 12), "   3  BONNIE");
  EXPECT_EQ(at(7, 1, 12), "   4  CARL  ");
  EXPECT_EQ(row(8), std::string(80, ' '));
  EXPECT_EQ(row(22), std::string(80, ' '));  // one page: no page line
  EXPECT_EQ(at(24, 1, 29), "Please Enter Your ( NAME ) ? ");
  EXPECT_EQ(fg(2, 1), 1);
  EXPECT_EQ(fg(4, 4), 9);
  EXPECT_EQ(fg(24, 21), 2);
  // Background 7 marks the chosen name, and 0 one that is not chosen.
  EXPECT_EQ(bg(4, 7), 0);  // nothing chosen yet
  EXPECT_EQ(display.lastFrame().cursorRow, 24);
  EXPECT_EQ(display.lastFrame().cursorCol, 30);
}

TEST_F(RosterChoice, FirstLettersChooseAndShowTheChoice) {
  press(" 6bo");
  runTest();
  EXPECT_EQ(at(24, 30, 2), "bo");
  // "bo" fits both BOB and BONNIE, and the earlier one is taken; the "n" typed in the next run
  // moves the choice on to BONNIE.
  EXPECT_EQ(fg(5, 7), 0);  // BOB, the first that begins so
  EXPECT_EQ(bg(5, 7), 7);
  EXPECT_EQ(bg(6, 7), 0);

  press(" 6bon");
  runTest();
  EXPECT_EQ(bg(6, 7), 7);
  EXPECT_EQ(bg(5, 7), 0);
}

TEST_F(RosterChoice, ANumberLettersOrTheArrowKeysTakeAnEnrolledName) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
    const char* student;
  };
  const auto chars = [](std::string_view text) {
    std::vector<Key> keys;
    for (const char c : text) keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
    return keys;
  };
  const Key enter = Key::character(keych::kEnter);
  const Key backspace = Key::character(keych::kBackspace);
  // A key that would leave no match is dropped and the rest stands: "cx" stays C and gives CARL,
  // and "25" stays 2 in a class of four and gives BOB. With the arrows, the first down takes ANN,
  // the third reaches BONNIE, and up goes back to BOB.
  const Case cases[] = {
      {"a number", chars("3\r"), "BONNIE"},
      {"letters in small", chars("car\r"), "CARL"},
      {"letters then backspace",
       {Key::character('b'), Key::character('o'), Key::character('n'), backspace, enter},
       "BOB"},
      {"down from nothing chosen takes the first", {kDown, enter}, "ANN"},
      {"down twice and up", {kDown, kDown, kDown, kUp, enter}, "BOB"},
      {"right past the last column stops at the last", {kRight, enter}, "CARL"},
      {"a letter that fits no name is dropped", chars("cx\r"), "CARL"},
      {"a number beyond the class is dropped", chars("25\r"), "BOB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, or the record of the case before would still be in its student's
    // report.
    for (const char* name : {"ANN", "BOB", "BONNIE", "CARL"})
      writeFile(std::string(name) + ".RPT", "");
    press(" 6");
    press(c.keys);
    finishAndExpectRecordOf(c.student);
  }
}

TEST_F(RosterChoice, WhatFitsNoNameBeepsAndEscOrEnterAloneLeave) {
  press(" 6x");
  runTest();
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(at(24, 30, 1), " ");

  // Enter with nothing typed, Esc at once, and Esc after a letter that had already chosen BOB all
  // lead to the menu, and no report is touched.
  for (const char* keys : {"\r", "\x1b", "b\x1b"}) {
    press(std::string(" 6") + keys);
    runTest();
    EXPECT_EQ(at(8, 35, 9), "MAIN MENU") << keys;
  }
  for (const char* name : {"ANN", "BOB", "BONNIE", "CARL"})
    EXPECT_EQ(readFile(std::string(name) + ".RPT"), "");
}

TEST_F(RosterChoice, AClassOfMoreThanAPageIsShownInPages) {
  // With the four of the fixture this makes 84 names, and S01 comes fifth, so each of these has a
  // number four above its own.
  for (int n = 1; n <= 80; ++n) {
    char name[9];
    std::snprintf(name, sizeof name, "S%02d", n);
    writeFile(std::string(name) + ".RPT", "");
  }
  press(" 6");
  runTest();
  EXPECT_EQ(at(22, 1, 60), "Page 1 of 2: PgDn for the next page, PgUp for the one before");
  // A page holds 72 names: rows 4 to 21 in four columns of 20. Number 72 is therefore S68, at the
  // foot of the column that starts at 61.
  EXPECT_EQ(at(21, 61, 12), "  72  S68   ");

  press(" 6");
  press({kPageDown});
  runTest();
  EXPECT_EQ(at(4, 1, 12), "  73  S69   ");
  // The second page holds the other 12 names, so number 84 stands in row 15.
  EXPECT_EQ(at(15, 1, 12), "  84  S80   ");
  EXPECT_EQ(bg(4, 7), 7);
  EXPECT_EQ(at(22, 1, 12), "Page 2 of 2:");

  // The letters, or a number, find their name on another page.
  for (const char* keys : {" 6s8", " 683"}) {
    press(keys);
    runTest();
    EXPECT_EQ(at(15, 7, 3), "S80") << keys;
    // "s8" fits S80 alone, because S08 begins with S0. In " 683" the 6 is the menu key and 83 the
    // number, which is S79, one row higher.
    EXPECT_EQ(bg(15, 7), keys[2] == 's' ? 7 : 0) << keys;
    EXPECT_EQ(bg(14, 7), keys[2] == 's' ? 0 : 7) << keys;
  }
}

TEST_F(RosterChoice, NobodyEnrolledOrTheRosterOffAsksForTheNameAsBefore) {
  writeFile("KLOVIX.CLS", "\"ROSTER\",\"OFF\"\r\n");
  press(" 6");
  runTest();
  EXPECT_EQ(at(12, 1, 29), "Please Enter Your ( NAME ) ? ");

  // With no reports left there is nobody to list, so the plain question comes even though the
  // roster is on.
  for (const char* name : {"ANN", "BOB", "BONNIE", "CARL"})
    std::filesystem::remove(dir_ / (std::string(name) + ".RPT"));
  writeFile("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
  press(" 6");
  runTest();
  EXPECT_EQ(at(12, 1, 29), "Please Enter Your ( NAME ) ? ");
}

// This week's list stands ready on the answer's line: Enter takes it, Esc
// clears it for another or for leaving.
class AssignedList : public SpellTest {
 protected:
  AssignedList() {
    // Two lists with different words, so that the words asked and the record show whether the
    // assigned WEEK2 or another one was used.
    writeList("WEEK1", {"CAT"});
    writeList("WEEK2", {"DOG"});
    writeFile("KLOVIX.CLS", "\"LIST\",\"WEEK2.FIL\"\r\n\"LIST SINCE\",\"03-10-1994\"\r\n");
  }
};

TEST_F(AssignedList, IsOfferedAboveTheQuestionAndOnTheAnswersLine) {
  display.type(" 6ANN\r");
  runTest();
  // The row is searched for, not assumed. The value 0 means it was not found, and it must be above
  // 1 because the row before it is read next.
  int question = 0;
  for (int r = 1; r <= 25; ++r) {
    if (row(r).starts_with("Enter NAME of File")) question = r;
  }
  ASSERT_GT(question, 1);
  EXPECT_EQ(at(question - 1, 1, 68),
            "This week's list is WEEK2: Enter takes it, Esc clears it for another");
  EXPECT_EQ(fg(question - 1, 1), 1);
  EXPECT_EQ(fg(question - 1, 21), 2);
  EXPECT_EQ(fg(question - 1, 26), 1);
  EXPECT_EQ(at(question, 1, 46), "Enter NAME of File you want to ( USE ) ? WEEK2");
  EXPECT_EQ(fg(question, 42), 2);
  // The question takes 41 columns and WEEK2 the next five, so the cursor stands behind the offered
  // name as if it had been typed.
  EXPECT_EQ(display.lastFrame().cursorCol, 47);
}

TEST_F(AssignedList, EnterTakesItEscClearsIt) {
  struct Case {
    const char* keys;
    std::string record;
  };
  // Enter at once takes WEEK2, whose word is DOG. Esc clears the name first, so "week1" is not
  // added on to it and CAT is asked.
  const Case cases[] = {
      {"\r DOG\rDOG\rk", "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK2.FIL\"\r\n"},
      {"\x1bweek1\r CAT\rCAT\rk", "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n"},
      {"\x1b\r", ""},  // cleared, Enter alone leaves as before
  };
  for (const Case& c : cases) {
    writeFile("ANN.RPT", "");
    display.type(std::string(" 6ANN\r") + c.keys);
    runTest();
    EXPECT_EQ(readFile("ANN.RPT"), c.record) << c.keys;
  }
}

// The setting still names WEEK2; only the file is gone, so the offer must depend on the list being
// there.
TEST_F(AssignedList, AListThatIsGoneIsNotOffered) {
  std::filesystem::remove(dir_ / "WEEK2.FIL");
  display.type(" 6ANN\r");
  runTest();
  for (int r = 1; r <= 25; ++r) EXPECT_FALSE(row(r).starts_with("This week's list")) << r;
}

}  // namespace
}  // namespace klovix
