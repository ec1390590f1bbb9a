/*
 * Checks what follows a finished drill: the results screen, the record added to ANN.RPT and the
 * closing tune. scriptDrill works out in advance which words the seeded drill will ask and, guided
 * by an answer policy, which keys to type, so a test can place wrong answers exactly. The list
 * written to disk has to hold the same words as the script. Key strings that stop at the results
 * screen leave it as the last frame; one more k returns to the main menu. Display and speaker keep
 * their recordings across runs within one test.
 */
#include <gtest/gtest.h>

#include "commands/spelltest/spelltest_fixture.hpp"
#include "commands/spelltest/test_phases.hpp"
#include "support/golden_screen.hpp"

namespace klovix {
namespace {

using testing::DrillScript;
using testing::SpellTest;
using testing::Turn;

// Gives W1, W2 and so on: distinct words, none of which equals the wrong answer "X" used by the
// policies.
std::vector<std::string> numberedWords(int n) {
  std::vector<std::string> words;
  for (int i = 1; i <= n; ++i) words.push_back("W" + std::to_string(i));
  return words;
}

// Wrong answers while a word still needs two, so that `correct` stays 2N.
testing::AnswerPolicy wrongWhileNeedingTwo(int wrongs) {
  // The lambda carries its own countdown, hence `mutable`. Returning nullopt leaves the turn to be
  // answered correctly. A wrong answer leaves its word needing two, so the wrongs are used up in
  // the opening turns, before any word has been answered right.
  return [left = wrongs](const Turn& turn) mutable -> std::optional<std::string> {
    if (left == 0 || turn.neededBefore != 2) return std::nullopt;
    --left;
    return "X";
  };
}

// `score` is 100 * 2n / (2n + wrong) without its fraction: 10 words with 2 wrong give 2000 / 22 =
// 90. The cases include both sides of two grade limits, 98 against 97 and 65 against 64.
// One-letter grades carry a trailing blank, on the screen and in the record.
struct ScoreCase {
  int n;
  int wrong;
  int score;
  const char* grade;
};

void PrintTo(const ScoreCase& c, std::ostream* os) { *os << "N " << c.n << " wrong " << c.wrong; }

class Scores : public SpellTest, public ::testing::WithParamInterface<ScoreCase> {};

TEST_P(Scores, ComeFromTheWordsAndTheWrongAnswersRoundedDown) {
  const ScoreCase& c = GetParam();
  const std::vector<std::string> words = numberedWords(c.n);
  const DrillScript script =
      testing::scriptDrill(testing::kSeed, words, wrongWhileNeedingTwo(c.wrong));
  // Confirms that the script really placed the requested number of wrong answers; the tries
  // expected in the record depend on it.
  ASSERT_EQ(script.wrong, c.wrong);
  writeList("WEEK1", words);
  display.type(startKeys() + script.keys);  // ends at the results screen
  runTest();

  const std::string score = std::to_string(c.score);
  EXPECT_EQ(at(16, 32, 12 + score.size()), "Score   = " + score + " %");
  EXPECT_EQ(at(18, 32, 12), std::string("Grade   = ") + c.grade);
  // The keys stop at the results screen, so this also shows that the record is written before the
  // key that leaves it.
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"" + std::string(c.grade) + "\"," + score + "," +
                                     std::to_string(c.n) + "," + std::to_string(2 * c.n) + "," +
                                     std::to_string(2 * c.n + c.wrong) + "," +
                                     std::to_string(c.wrong) + ",\"WEEK1.FIL\"\r\n");
  // Only an A+ plays the closing tune.
  EXPECT_EQ(speaker.played().empty(), c.score < 98);
}

INSTANTIATE_TEST_SUITE_P(Cases, Scores,
                         ::testing::Values(ScoreCase{3, 0, 100, "A+"}, ScoreCase{49, 2, 98, "A+"},
                                           ScoreCase{24, 1, 97, "A "},  // 4800 / 49 = 97.96
                                           ScoreCase{10, 1, 95, "A "}, ScoreCase{10, 2, 90, "B+"},
                                           ScoreCase{1, 1, 66, "D-"}, ScoreCase{13, 14, 65, "D-"},
                                           ScoreCase{16, 18, 64, "F "}));

class Results : public SpellTest {
 protected:
  // Ten words with one wrong answer given while its word needed one more:
  // 22 tries, 21 correct.
  DrillScript tenWordsOneSlip() {
    const std::vector<std::string> words = numberedWords(10);
    bool slipped = false;
    const DrillScript script = testing::scriptDrill(
        testing::kSeed, words, [&slipped](const Turn& turn) -> std::optional<std::string> {
          // A slip at this point puts the word back to needing two, so it takes three right
          // answers in all: 21 correct and 1 wrong make 22 tries. `slipped` is captured by
          // reference and limits this to a single turn.
          if (slipped || turn.neededBefore != 1) return std::nullopt;
          slipped = true;
          return "X";
        });
    writeList("WEEK1", words);
    return script;
  }

  // A list of one word answered right twice: the closing tune.
  void perfectTest() { writeList("WEEK1", {"CAT"}); }
  // Stops at the results screen; tests that go on to the main menu append a k.
  static constexpr std::string_view kPerfectKeys = "CAT\rCAT\r";
};

TEST_F(Results, ScreenAndRecordOfTenWordsWithOneSlip) {
  const DrillScript script = tenWordsOneSlip();
  ASSERT_EQ(script.tries, 22);
  ASSERT_EQ(script.correct, 21);
  display.type(startKeys() + script.keys);
  runTest();
  EXPECT_EQ(display.lastFrame().widthCols, 80);
  EXPECT_EQ(at(8, 32, 26), "Words   = ( 10 * 2 ) = 20 ");
  EXPECT_EQ(at(10, 32, 13), "Tries   = 22 ");
  EXPECT_EQ(at(12, 32, 13), "Correct = 21 ");
  EXPECT_EQ(at(14, 32, 12), "Wrong   = 1 ");
  EXPECT_EQ(at(16, 32, 14), "Score   = 95 %");
  EXPECT_EQ(fg(8, 32), 9);
  EXPECT_EQ(fg(16, 45), 9);
  EXPECT_EQ(at(18, 32, 12), "Grade   = A ");
  EXPECT_EQ(fg(18, 32), 26);
  EXPECT_EQ(bg(18, 32), 0);
  EXPECT_EQ(at(23, 28, 22), "Hit  Key  to  Continue");
  EXPECT_EQ(fg(23, 28), 9);
  EXPECT_EQ(readFile("ANN.RPT"), "\"03-14-1994\",\"A \",95,10,21,22,1,\"WEEK1.FIL\"\r\n");
  EXPECT_TRUE(speaker.played().empty());
}

TEST_F(Results, ScreenMatchesItsGolden) {
  // The helper writes WEEK1 as well as returning the script, so this call also prepares the list
  // that runTest will read.
  display.type(startKeys() + tenWordsOneSlip().keys);
  runTest();
  EXPECT_TRUE(testing::matchesGolden(screen(), "results"));
}

TEST_F(Results, RecordIsAppendedAfterTheRecordsBefore) {
  const std::string before = "\"01-02-1994\",\"B \",90,10,20,22,2,\"OLD.FIL\"\r\n";
  writeFile("ANN.RPT", before);
  perfectTest();
  display.type(startKeys() + std::string(kPerfectKeys) + "k");
  runTest();
  EXPECT_EQ(readFile("ANN.RPT"), before + "\"03-14-1994\",\"A+\",100,1,2,2,0,\"WEEK1.FIL\"\r\n");
}

TEST_F(Results, ClosingTuneNotes) {
  perfectTest();
  display.type(startKeys() + std::string(kPerfectKeys));
  runTest();
  const auto& played = speaker.played();
  // 46 notes in normal style (tone and silence), 3 legato notes, one rest.
  ASSERT_EQ(played.size(), 96u);
  using std::chrono::nanoseconds;
  // Durations are held in whole nanoseconds while the expected values are fractions such as a
  // third of a second, so they are compared within a microsecond.
  const auto near = [](nanoseconds actual, double seconds) {
    return std::abs(std::chrono::duration<double>(actual).count() - seconds) < 1e-6;
  };
  // At tempo 120 a beat lasts 60 / 120 = 0.5 s and a whole note 2 s, so length 6 lasts a third of
  // a second.
  const double sixth = 240.0 / (120 * 6);
  // Pitches are counted in semitones from the A of 880 Hz: F is four below it, about 698.46 Hz,
  // and A sharp one above, about 932.33 Hz.
  const double f3 = 880 * std::pow(2.0, -4.0 / 12);
  const double aSharp3 = 880 * std::pow(2.0, 1.0 / 12);

  // F of octave 3, length 6 at tempo 120 in normal style: 7/8 tone, 1/8 silence.
  EXPECT_NEAR(played[0].segment.frequencyHz, f3, 0.01);
  EXPECT_TRUE(near(played[0].segment.duration, sixth * 7 / 8));
  EXPECT_EQ(played[1].segment.frequencyHz, 0);
  EXPECT_TRUE(near(played[1].segment.duration, sixth / 8));
  // The ninth note, after ">", is the C of octave 4.
  EXPECT_NEAR(played[16].segment.frequencyHz, 880 * 2 * std::pow(2.0, -9.0 / 12), 0.01);
  // "L6 ML <a+": one legato segment of the whole length.
  EXPECT_NEAR(played[26].segment.frequencyHz, aSharp3, 0.01);
  // Legato has no silence after the tone, so the note takes one entry instead of two. From here on
  // an entry's index is no longer twice its note's position.
  EXPECT_TRUE(near(played[26].segment.duration, sixth));
  // The rest "p20": a tenth of a second.
  EXPECT_EQ(played[83].segment.frequencyHz, 0);
  EXPECT_TRUE(near(played[83].segment.duration, 0.1));
  // The last note, A sharp of octave 3 at length 4.
  EXPECT_NEAR(played[94].segment.frequencyHz, aSharp3, 0.01);
  EXPECT_TRUE(near(played[94].segment.duration, 0.5 * 7 / 8));
  // Each segment starts exactly when the one before it ends, silences and the rest included, so
  // the tune has neither gaps nor overlaps.
  for (std::size_t i = 1; i < played.size(); ++i) {
    EXPECT_EQ(played[i].startsAt, played[i - 1].startsAt + played[i - 1].segment.duration) << i;
  }
}

TEST_F(Results, KeyAtTheEndCutsTheTuneOffAtTheMainMenu) {
  perfectTest();
  display.type(startKeys() + std::string(kPerfectKeys));
  runTest();
  // The speaker's count runs on through the second run, so this one serves as the baseline.
  const int silencesAtTheResults = speaker.silences();
  // The tune still sounds while the results wait for the key.
  const auto& last = speaker.played().back();
  EXPECT_GT(last.startsAt + last.segment.duration, display.now());

  display.type(startKeys() + std::string(kPerfectKeys) + "k");
  runTest();
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  // The second run repeats the first, with the same number of silences, and then takes the extra
  // k. The one silence more is the tune being cut off.
  EXPECT_EQ(speaker.silences() - silencesAtTheResults, silencesAtTheResults + 1);
}

TEST_F(Results, SecondTuneStartsFromTheDefaultOctave) {
  perfectTest();
  // Both tests happen in one run. The k returns to the main menu, from where the second start
  // needs all the start keys but the first.
  display.type(startKeys() + std::string(kPerfectKeys) + "k" + startKeys().substr(1) +
               std::string(kPerfectKeys));
  runTest();
  const auto& played = speaker.played();
  ASSERT_EQ(played.size(), 192u);
  // The tune leaves its player in octave 2, so settings carried over would change the second
  // playing. Only the segments are compared, since the start times differ.
  for (std::size_t i = 0; i < 96; ++i) EXPECT_EQ(played[96 + i].segment, played[i].segment) << i;
}

}  // namespace
}  // namespace klovix
