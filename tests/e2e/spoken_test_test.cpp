#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "program_steps.hpp"
#include "screen_assertions.hpp"
#include "tmux_session.hpp"

namespace klovix::e2e {
namespace {

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A one-word test at the real pace, speech as `speech` sets it, the program's
// standard error in err.txt and its sound in speech.wav.
SessionOptions spokenSession(const std::string& speech, const std::string& before = {}) {
  SessionOptions options;
  options.files = {speedFile33(), {"KIM.RPT", ""}, {"ONE.FIL", "\"DOG\"\r\n"}};
  options.commandLine = before + " KLOVIX_SPEECH=" + speech + " KLOVIX_TIME_SCALE=1" +
                        " KLOVIX_SOUND=wav:speech.wav '" + TmuxSession::programPath() +
                        "' 2>err.txt";
  return options;
}

// Watches the turn from the start screen's key to the answer screen; true
// when the word was shown on the way.
bool wordShownBeforeTheAnswer(TmuxSession& session) {
  bool shown = false;
  const auto answerScreen = session.waitUntil(
      [&](const TerminalScreen& s) {
        shown = shown || text40At(s, 13, 18, "DOG");
        return text40At(s, 9, 7, "SPELL THE WORD . . . .");
      },
      "the answer screen");
  EXPECT_TRUE(answerScreen);
  return shown;
}

// Ends the program as a terminal closing would, which completes its files.
void terminate(TmuxSession& session) {
  const std::optional<pid_t> pid = session.programPid();
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(::kill(*pid, SIGTERM), 0);
  EXPECT_EQ(session.waitForExit(), 128 + SIGTERM);
}

// Dictation: the word is never on the screen before the answer, F2 says it
// again without touching the typed text, and the sound file holds speech.
TEST(SpokenTest, DictationCanBeTakenByEar) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(spokenSession("dictation"));
  ASSERT_TRUE(passTheTitle(session));
  ASSERT_TRUE(startTest(session, "kim", "one"));
  EXPECT_FALSE(wordShownBeforeTheAnswer(session));
  session.typeText("do");
  ASSERT_TRUE(session.waitUntil(
      [](const TerminalScreen& s) { return text40At(s, 13, 16, "? do "); }, "the answer begun"));
  session.sendKeys({"F2"});
  session.typeText("g");
  ASSERT_TRUE(
      session.waitUntil([](const TerminalScreen& s) { return text40At(s, 13, 16, "? dog"); },
                        "the answer typed around F2"));
  // The word said again starts after the first has ended, which is then
  // written out whole.
  const std::size_t once = fileText(session.workDir() / "speech.wav").size() - 44;
  // A control key at the answer beeps. Ending the program would silence what
  // is still being said; the beep keeps it whole ahead of itself in the
  // file. Keys are taken in order, so once the next one shows, the beep has
  // been written.
  session.sendKeys({"C-e"});
  session.typeText("s");
  ASSERT_TRUE(session.waitUntil(
      [](const TerminalScreen& s) { return text40At(s, 13, 16, "? dogs"); }, "the beep passed"));
  terminate(session);
  EXPECT_EQ(fileText(session.workDir() / "err.txt"), "");

  const std::string wav = fileText(session.workDir() / "speech.wav");
  // The beep's quarter of a second at 44100 Hz, 16-bit.
  constexpr std::size_t kBeepBytes = 2 * 11025;
  // "dog" takes about a third of a second, twice.
  ASSERT_GT(wav.size(), 44u + kBeepBytes + 2 * 8820);
  EXPECT_GT(wav.size() - 44 - kBeepBytes, once * 19 / 10);
  // A square wave takes three values; a fifth of a second of speech takes
  // hundreds.
  std::set<int> values;
  for (std::size_t i = 44; i + 1 < 44 + 2 * 8820; i += 2)
    values.insert(static_cast<std::int16_t>(static_cast<unsigned char>(wav[i]) |
                                            static_cast<unsigned char>(wav[i + 1]) << 8));
  EXPECT_GT(values.size(), 100u);
}

// Without the engine's voice data: one line on standard error, and the test
// as designed, the word shown on the flash.
TEST(SpokenTest, MissingVoiceDataLeavesSpeechOffWithOneLine) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxSession session(spokenSession("dictation", "ESPEAK_DATA_PATH=."));
  ASSERT_TRUE(passTheTitle(session));
  ASSERT_TRUE(startTest(session, "kim", "one"));
  EXPECT_TRUE(wordShownBeforeTheAnswer(session));
  terminate(session);
  EXPECT_EQ(fileText(session.workDir() / "err.txt"),
            "klovix: speech is off: the voice data of the speech engine is missing\n");
}

}  // namespace
}  // namespace klovix::e2e
