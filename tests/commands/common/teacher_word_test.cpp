/*
 * Types key scripts into the main menu of a class that has a teacher's word and checks what the
 * guarded keys then show and which files survive. Each script starts with a space and the menu
 * key, and what follows goes to the question for the word. The fake hasher counts its checks,
 * which shows when the word was asked for but not compared, or not asked for at all.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/fake_word_hasher.hpp"
#include "support/word_list_scenario.hpp"

namespace klovix {
namespace {

using testing::FakeWordHasher;
using testing::fakeWordSettings;
using testing::wordListBytes;
using testing::WordListScenario;

// The three keys the word keeps, and the question each then asks.
struct GuardedKey {
  char key;
  const char* question;
};
constexpr GuardedKey kGuardedKeys[] = {
    {'1', "Enter NAME of File you want to ( MAKE ) ? "},
    {'4', "Enter NAME of File you want to ( DELETE ) ? "},
    {'9', "Enter NAME of Report you want to ( DELETE ) ? "},
};

// A class whose teacher's word is "owl7".
class TeacherWord : public WordListScenario {
 protected:
  TeacherWord() {
    // The pointer is lent to the scenario; `hasher` is a member, so it lasts as long as the runs
    // that use it.
    wordHasher = &hasher;
    writeFile("KLOVIX.CLS", fakeWordSettings("owl7"));
    writeFile("WEEK1.FIL", wordListBytes({"CAT"}));
    writeFile("ANN.RPT", "");
  }

  bool asksWord() const { return at(12, 1, 38) == "Please Enter the ( TEACHER'S WORD ) ? "; }

  FakeWordHasher hasher;
};

TEST_F(TeacherWord, IsAskedWithStarsForWhatIsTyped) {
  runWith(" 1ow");
  EXPECT_TRUE(asksWord()) << screenDump();
  // The question takes 38 columns, so the two letters typed show as stars in 39 and 40 and the
  // cursor waits in 41. Nothing is checked until Enter.
  EXPECT_EQ(at(12, 39, 3), "** ");
  EXPECT_EQ(fg(12, 1), 1);
  EXPECT_EQ(fg(12, 20), 2);
  EXPECT_EQ(fg(12, 34), 1);
  EXPECT_EQ(fg(12, 39), 2);
  EXPECT_EQ(display.lastFrame().cursorCol, 41);
  EXPECT_EQ(hasher.checks, 0);
}

TEST_F(TeacherWord, TheRightWordLetsEachKeyOnToItsQuestion) {
  for (const GuardedKey& guarded : kGuardedKeys) {
    // The second script mends a wrong letter with backspace; the third clears "zzz" with Esc and
    // types the word afresh. Neither counts as a wrong try.
    for (const char* typed : {"owl7\r", "owlx\b7\r" /* corrected */, "zzz\x1bowl7\r"}) {
      runWith(std::string(" ") + guarded.key + typed);
      EXPECT_NE(findRow(guarded.question), 0) << guarded.key << " " << typed << screenDump();
    }
  }
}

TEST_F(TeacherWord, ThreeWrongTriesGoBackToTheMenuAndChangeNothing) {
  runWith(" 4cat\rdog\r");
  EXPECT_TRUE(asksWord());
  EXPECT_EQ(at(14, 30, 21), "Wrong word, try again");
  EXPECT_EQ(display.bells(), 2);

  runWith(" 4cat\rdog\remu\r");
  EXPECT_EQ(at(12, 30, 22), "Wrong word three times");
  // The bell count runs on from one run to the next: 2 from the script above and 3 from this one.
  EXPECT_EQ(display.bells(), 2 + 3);
  EXPECT_EQ(at(15, 33, 16), "Hit key for Menu");
  EXPECT_EQ(fg(12, 30), 2);

  for (const GuardedKey& guarded : kGuardedKeys) {
    // The last "k" answers "Hit key for Menu".
    runWith(std::string(" ") + guarded.key + "cat\rdog\remu\rk");
    EXPECT_TRUE(showsMainMenu()) << guarded.key << screenDump();
  }
  // A wrong word and then the right one, by contrast, lets the command on.
  runWith(" 4cat\rowl7\rweek1\r");
  EXPECT_FALSE(exists("WEEK1.FIL"));
  // The command just let in has deleted the list, so it is put back for the comparison at the end.
  writeFile("WEEK1.FIL", wordListBytes({"CAT"}));

  runWith(" 9cat\rdog\remu\rk");
  EXPECT_TRUE(exists("ANN.RPT"));
  EXPECT_EQ(readFile("WEEK1.FIL"), wordListBytes({"CAT"}));
}

TEST_F(TeacherWord, EnterAloneGoesBackToTheMenuWithoutAMessage) {
  runWith(" 9\r");
  EXPECT_TRUE(showsMainMenu());
  EXPECT_EQ(display.bells(), 0);
  EXPECT_EQ(hasher.checks, 0);
}

// Once let in, a command that starts itself again after the bad-name screen
// does not ask again; the next time it is chosen from the menu, it does.
TEST_F(TeacherWord, IsAskedOncePerChoiceFromTheMenu) {
  // "nope" names no file, so the bad-name screen comes and "k" leaves it. The question returns
  // with the hasher still at one check.
  runWith(" 4owl7\rnope\rk");
  EXPECT_NE(findRow("Enter NAME of File you want to ( DELETE ) ? "), 0) << screenDump();
  EXPECT_EQ(hasher.checks, 1);

  // Enter alone at the file question goes back to the menu, and choosing 4 again asks for the word
  // anew.
  runWith(" 4owl7\r\r4");
  EXPECT_TRUE(asksWord());
}

TEST_F(TeacherWord, OtherKeysAndAClassWithoutAWordAreNotAsked) {
  runWith(" 2");
  EXPECT_NE(findRow("Enter NAME of File you want to ( LIST ) ? "), 0);
  writeFile("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
  for (const GuardedKey& guarded : kGuardedKeys) {
    runWith(std::string(" ") + guarded.key);
    EXPECT_NE(findRow(guarded.question), 0) << guarded.key;
  }
  EXPECT_EQ(hasher.checks, 0);
}

// Both failures close the keys: a stored form the hasher does not know, and no hasher at all. The
// word typed is the right one of the other tests, so only the failed check can be what stops it.
TEST_F(TeacherWord, AWordThatCannotBeCheckedKeepsTheKeysClosed) {
  writeFile("KLOVIX.CLS", "\"TEACHER WORD\",\"$other$abc\"\r\n");
  runWith(" 1owl7\r");
  EXPECT_EQ(at(12, 20, 41), "The teacher's word cannot be checked here");
  EXPECT_NE(row(13).find("the word is stored in a form not known here"), std::string::npos);

  wordHasher = nullptr;  // an edition without a hasher
  runWith(" 4owl7\rk");
  EXPECT_TRUE(showsMainMenu());
  EXPECT_TRUE(exists("WEEK1.FIL"));
}

}  // namespace
}  // namespace klovix
