/*
 * Drives the program from screen to screen for the tests that share these flows. A step sends keys
 * and then waits for text that shows the next screen has come, since keys and drawing are not in
 * step with each other. The steps build on one another: the title leads to the main menu, and the
 * word list and the student's report are made from that menu and end there again. A wait that
 * fails is returned at once, so the caller's assertion tells which text did not come.
 */
#include "program_steps.hpp"

#include <cmath>
#include <ctime>

namespace klovix::e2e {
namespace {

// Changes a to z only. The program shows file names in capitals, so the texts waited for need them
// too.
std::string upperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace

// Halves go to the even neighbour, which is what lrint does in the default
// rounding mode.
int answerColumn(int length) { return static_cast<int>(std::lrint(18.0 - length / 2.0)); }

WorkFile speedFile33() { return {std::string(kSpeedFileName), "33\r\n"}; }

SessionOptions quickSession() {
  SessionOptions options;
  options.environment = {"KLOVIX_TIME_SCALE=0"};
  options.files = {speedFile33()};
  return options;
}

std::string todaysDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

bool text40At(const TerminalScreen& screen, int row, int col, std::string_view text) {
  // Columns count from 1 and substr from 0. Text that would run past the end of the row compares
  // as different, because substr returns a shorter piece.
  return screen.text40(row).substr(static_cast<std::size_t>(col - 1), text.size()) == text;
}

::testing::AssertionResult waitForMainMenu(TmuxSession& session,
                                           std::chrono::milliseconds timeout) {
  return session.waitForText(23, 24, "Enter Number ( 1 - 9  or  0 ) ?", timeout);
}

::testing::AssertionResult passTheTitle(TmuxSession& session) {
  if (auto title = session.waitForText(21, 37, "Ver. - 1.0"); !title) return title;
  session.sendKeys({"x"});
  return waitForMainMenu(session);
}

::testing::AssertionResult waitForNamePrompt(TmuxSession& session, std::string_view question) {
  return session.waitUntil(
      [&](const TerminalScreen& s) {
        for (int r = 1; r <= s.rows(); ++r) {
          // Only the start of the row is compared, so the bare question also matches once an
          // answer has been typed. To wait for typed characters, pass them as part of `question`.
          if (s.rowText(r).starts_with(question)) return true;
        }
        return false;
      },
      "the question \"" + std::string(question) + '"');
}

void enterLine(TmuxSession& session, std::string_view text) {
  if (!text.empty()) session.typeText(text);
  session.sendKeys({"Enter"});
}

::testing::AssertionResult makeWordList(TmuxSession& session, std::string_view name,
                                        const std::vector<std::string>& words) {
  session.sendKeys({"1"});
  if (auto r = waitForNamePrompt(session, "Enter NAME of File you want to ( MAKE ) ? "); !r)
    return r;
  enterLine(session, name);
  // `name` comes without its extension, which the program adds: "one" is asked about as ONE.FIL.
  const std::string count = "How many Words do you want in File ( " + upperCase(name) + ".FIL ) ? ";
  if (auto r = session.waitForText(12, 2, count); !r) return r;
  enterLine(session, std::to_string(words.size()));
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The number in the question changes with each word, so a word is not typed while the question
    // before it is still showing.
    const std::string question = "  Please Enter Word ( # " + std::to_string(i + 1) + " ) ? ";
    if (auto r = session.waitForText(12, 1, question); !r) return r;
    enterLine(session, words[i]);
  }
  return waitForMainMenu(session);
}

::testing::AssertionResult enrolStudent(TmuxSession& session, std::string_view name) {
  session.sendKeys({"5"});
  if (auto r = waitForNamePrompt(session, "Enter NAME of Report you want to ( LOG ) ? "); !r) {
    return r;
  }
  enterLine(session, name);
  if (auto r = session.waitForText(14, 33, "Hit Key for Menu"); !r) return r;
  const std::string created = "Report " + upperCase(name) + ".RPT Is Created";
  if (auto r = session.waitForText(12, 26, created); !r) return r;
  session.sendKeys({"x"});
  return waitForMainMenu(session);
}

::testing::AssertionResult startTest(TmuxSession& session, std::string_view student,
                                     std::string_view list) {
  session.sendKeys({"6"});
  if (auto r = session.waitForText(12, 1, "Please Enter Your ( NAME ) ? "); !r) return r;
  enterLine(session, student);
  if (auto r = waitForNamePrompt(session, "Enter NAME of File you want to ( USE ) ? "); !r) {
    return r;
  }
  enterLine(session, list);
  if (auto r = session.waitUntil(
          [](const TerminalScreen& s) { return text40At(s, 12, 12, "Hit Key to Start"); },
          "the start screen");
      !r) {
    return r;
  }
  // Nothing is waited for after this key; the caller goes on with waitForAnswerScreen.
  session.sendKeys({"x"});
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForAnswerScreen(TmuxSession& session, int length) {
  const int col = answerColumn(length);
  // For 3 letters the column is 16: 15 blanks, the question mark and 24 blanks make up the 40
  // columns.
  const std::string emptyAnswer = std::string(static_cast<std::size_t>(col - 1), ' ') + "?" +
                                  std::string(static_cast<std::size_t>(40 - col), ' ');
  return session.waitUntil(
      [&](const TerminalScreen& s) {
        // The whole row has to match. After an answer the old screen still reads "? dog", so it
        // cannot pass for the next empty one.
        return text40At(s, 9, 7, "SPELL THE WORD . . . .") && s.text40(13) == emptyAnswer;
      },
      "the answer screen with an empty answer line");
}

::testing::AssertionResult giveAnswer(TmuxSession& session, int length, std::string_view typed) {
  const int col = answerColumn(length);
  session.typeText(typed);
  const std::string shown = "? " + std::string(typed);
  // Enter is held back until the characters show, so a failure here is about the typing and not
  // about what the program makes of the answer.
  if (auto r =
          session.waitUntil([&](const TerminalScreen& s) { return text40At(s, 13, col, shown); },
                            "the answer \"" + std::string(typed) + "\" typed");
      !r) {
    return r;
  }
  session.sendKeys({"Enter"});
  return ::testing::AssertionSuccess();
}

}  // namespace klovix::e2e
