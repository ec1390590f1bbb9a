/*
 * Runs the teacher-word command in a test's class directory and checks its exit status, its
 * messages and what KLOVIX.CLS holds afterwards. The command's questions are answered from a
 * queue, one answer taken from the front per question, so answers must be queued in the order they
 * are asked. The last test joins both sides: the command stores a word with a real hasher, then
 * the menu reads the same file and must refuse wrong words and accept the right one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "commands/command_list.hpp"
#include "present/openssl/openssl_word_hasher.hpp"
#include "present/sodium/sodium_word_hasher.hpp"
#include "support/fake_word_hasher.hpp"
#include "support/scenario.hpp"
#include "teacher/teacher_fixture.hpp"

namespace klovix {
namespace {

using testing::FakeWordHasher;
using testing::fakeWordSettings;
using testing::TeacherCommandTest;

class TeacherWordCommand : public TeacherCommandTest {
 protected:
  // run() copies this pointer into each context it builds, so a test can swap the hasher, or set
  // it to null, between two runs.
  TeacherWordCommand() { wordHasher_ = &hasher; }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
  FakeWordHasher hasher;
};

TEST_F(TeacherWordCommand, SetsAskingTwiceAndClearsAskingTheCurrentWord) {
  dir_.write("KLOVIX.CLS", "\"ROSTER\",\"ON\"\r\n");
  secrets_ = {"owl7", "owl7"};
  EXPECT_EQ(run({"teacher-word", "--set"}), 0) << err();
  EXPECT_EQ(asked_, (std::vector<std::string>{"New teacher's word: ", "The same word again: "}));
  // The whole file is compared, so the roster line must survive byte for byte with the word's
  // settings after it.
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), "\"ROSTER\",\"ON\"\r\n" + fakeWordSettings("owl7"));
  EXPECT_EQ(run({"teacher-word"}), 0);
  EXPECT_EQ(out(),
            "A teacher's word is set: Make File, Delete File and Delete Report ask for "
            "it.\n");

  // A new word needs the current one first.
  asked_.clear();
  // Three answers now: the current word, then the new one twice.
  secrets_ = {"owl7", "fox8", "fox8"};
  EXPECT_EQ(run({"teacher-word", "--set"}), 0) << err();
  EXPECT_EQ(asked_.front(), "Current teacher's word: ");
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), "\"ROSTER\",\"ON\"\r\n" + fakeWordSettings("fox8"));

  secrets_ = {"fox8"};
  EXPECT_EQ(run({"teacher-word", "--clear"}), 0) << err();
  EXPECT_EQ(out(), "The teacher's word is removed: every menu key is open to all.\n");
  EXPECT_EQ(dir_.read("KLOVIX.CLS"), "\"ROSTER\",\"ON\"\r\n");
  // The roster line is the last setting left, and turning it off removes the file itself instead
  // of leaving it empty.
  EXPECT_EQ(run({"roster", "--off"}), 0);
  EXPECT_FALSE(exists("KLOVIX.CLS"));
}

TEST_F(TeacherWordCommand, RefusesAndChangesNothing) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    std::deque<std::string> secrets;
    int status;
    std::string says;
  };
  // Status 1 is a refused word or answer, 2 a command line that is wrong in itself. Since a word
  // is already set, the cases that get as far as a new word queue "owl7" first.
  const Case cases[] = {
      {"the current word wrong",
       {"teacher-word", "--clear"},
       {"fox"},
       1,
       "that is not the teacher's word; nothing changed"},
      {"the current word wrong before a new one",
       {"teacher-word", "--set"},
       {"fox", "a1b2", "a1b2"},
       1,
       "that is not the teacher's word"},
      {"two words that differ",
       {"teacher-word", "--set"},
       {"owl7", "a1b2", "a1b3"},
       1,
       "the two words differ"},
      {"too short", {"teacher-word", "--set"}, {"owl7", "abc"}, 1, "4 to 40 characters"},
      {"too long",
       {"teacher-word", "--set"},
       {"owl7", std::string(41, 'a')},
       1,
       "4 to 40 characters"},
      {"a character the keyboard cannot type",
       {"teacher-word", "--set"},
       {"owl7",
        "a\xE2\x82\xAC"
        "bc"},
       1,
       "4 to 40 characters"},
      {"no answer at all", {"teacher-word", "--set"}, {}, 1, "no word was given"},
      {"the word on the command line", {"teacher-word", "owl7"}, {}, 2, "takes no operand"},
      {"both options", {"teacher-word", "--set", "--clear"}, {}, 2, "--set or --clear, not both"},
  };
  const std::string settings = fakeWordSettings("owl7");
  for (const Case& c : cases) {
    dir_.write("KLOVIX.CLS", settings);
    // Assigning replaces the whole queue, so answers an earlier case left unasked, such as the two
    // "a1b2" after a wrong current word, cannot reach this one.
    secrets_ = c.secrets;
    EXPECT_EQ(run(c.args), c.status) << c.name;
    EXPECT_NE(err().find(c.says), std::string::npos) << c.name << ": " << err();
    EXPECT_EQ(dir_.read("KLOVIX.CLS"), settings) << c.name;
  }
  // With no word set, --clear succeeds without an answer: the last case left the queue empty.
  std::filesystem::remove(dir_.path() / "KLOVIX.CLS");
  EXPECT_EQ(run({"teacher-word", "--clear"}), 0);
  EXPECT_EQ(out(), "No teacher's word is set.\n");
  // Without a hasher --set must fail even with both answers waiting, and must not create the file.
  wordHasher_ = nullptr;
  secrets_ = {"owl7", "owl7"};
  EXPECT_EQ(run({"teacher-word", "--set"}), 1);
  EXPECT_NE(err().find("this edition cannot keep a teacher's word"), std::string::npos);
  EXPECT_FALSE(exists("KLOVIX.CLS"));
}

// The word as the command keeps it opens Delete File in the menu, and a
// wrong one three times does not: in the shared form the desktop makes now,
// and in the Argon2id form it made before.
class MenuAfterTeacherWord : public testing::Scenario {
 protected:
  // Sets "owl7" with `maker` through the command.
  void setWord(WordHasher& maker) {
    std::ostringstream out;
    std::ostringstream err;
    std::deque<std::string> secrets = {"owl7", "owl7"};
    TeacherContext context{.directory = dir_.string(),
                           .out = out,
                           .err = err,
                           .style = {},
                           .makePrinter = {},
                           .printerProblem = {},
                           .openOnDesktop = {},
                           .wordHasher = &maker,
                           .askSecret = [&](std::string_view) -> std::optional<std::string> {
                             // Only two answers are queued, and front() on an empty deque is
                             // undefined, so setWord needs a directory where no word is set yet; a
                             // third question, for the current word, would run past the end.
                             std::string answer = secrets.front();
                             secrets.pop_front();
                             return answer;
                           }};
    const std::vector<std::string_view> args = {"teacher-word", "--set"};
    // A failed ASSERT returns from setWord only; the calling test goes on.
    ASSERT_EQ(runTeacherCommand(args, context), 0) << err.str();
  }
};

TEST_F(MenuAfterTeacherWord, TheWordSetByTheCommandOpensTheMenusKeys) {
  SodiumWordHasher argon2;
  OpenSslWordHasher desktop(&argon2);
  struct Form {
    const char* prefix;
    WordHasher* maker;
  };
  // Each round stores the word in one form, but the menu checks it with the desktop hasher both
  // times, so that hasher has to accept either prefix.
  for (const Form form :
       {Form{"$pbkdf2-sha256$i=600000$", &desktop}, Form{"$argon2id$", &argon2}}) {
    setWord(*form.maker);
    const std::string settings = readFile("KLOVIX.CLS");
    EXPECT_NE(settings.find(std::string("\"TEACHER WORD\",\"") + form.prefix), std::string::npos)
        << settings;
    EXPECT_EQ(settings.find("owl7"), std::string::npos);

    writeFile("KLOVIX10.MHZ", "33\r\n");
    writeFile("WEEK1.FIL", "\"CAT\"\r\n");
    wordHasher = &desktop;
    // Three near misses, each ended by Enter: another last digit, capitals, and a word cut short.
    display.type(" 4owl8\rOWL7\rowl\r");
    run(menuCommands());
    EXPECT_EQ(at(12, 30, 22), "Wrong word three times") << form.prefix << row(13);
    EXPECT_TRUE(exists("WEEK1.FIL"));

    // One wrong word does not shut the teacher out: "owl7" is still taken on the second try, and
    // "week1" then names WEEK1.FIL without its capitals or extension.
    display.type(" 4owl8\rowl7\rweek1\r");
    run(menuCommands());
    EXPECT_FALSE(exists("WEEK1.FIL")) << form.prefix << row(12) << row(13);
    // The next round's setWord must find no word, or the command would ask for the current one
    // first.
    std::filesystem::remove(dir_ / "KLOVIX.CLS");
  }
}

}  // namespace
}  // namespace klovix
