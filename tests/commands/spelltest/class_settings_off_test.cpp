#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/spelltest/spelltest_fixture.hpp"
#include "support/fake_word_hasher.hpp"
#include "support/golden_screen.hpp"

namespace klovix {
namespace {

using testing::SpellTest;

// Every frame the program presents, as text rows, colours, cursor and mode,
// passed on to the headless display. The free bytes of a listing are left
// out: the disk is shared with whatever else runs.
class FrameLog : public Display {
 public:
  explicit FrameLog(HeadlessDisplay& to) : to_(to) {}

  void present(const Frame& frame) override {
    std::string shown =
        std::to_string(static_cast<int>(frame.mode)) + " " + std::to_string(frame.widthCols) + " " +
        (frame.cursorVisible
             ? std::to_string(frame.cursorRow) + "," + std::to_string(frame.cursorCol)
             : std::string("-"));
    for (std::string row : testing::golden::textRows(*frame.text)) {
      if (row.ends_with(" Bytes free")) row = "(free) Bytes free";
      shown += "\n" + row;
    }
    for (const std::string& row : testing::golden::colourRows(*frame.text)) shown += "\n" + row;
    frames.push_back(std::move(shown));
    to_.present(frame);
  }
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override {
    return to_.waitInput(deadline, keys);
  }
  TimePoint now() override { return to_.now(); }
  void bell() override { to_.bell(); }

  std::vector<std::string> frames;

 private:
  HeadlessDisplay& to_;
};

// A drill of ten words with one slip, then each of the keys a class setting
// touches as far as its question: Make File, Delete File, Report Log, the
// Test's name question, Delete Report.
class ClassSettingsOff : public SpellTest {
 protected:
  ClassSettingsOff() {
    std::vector<std::string> words;
    for (int i = 1; i <= 10; ++i) words.push_back("W" + std::to_string(i));
    bool slipped = false;
    script_ = testing::scriptDrill(
        testing::kSeed, words, [&slipped](const testing::Turn& turn) -> std::optional<std::string> {
          if (slipped || turn.neededBefore != 1) return std::nullopt;
          slipped = true;
          return "X";
        });
    writeList("WEEK1", words);
    writeList("WEEK2", {"CAT"});
    writeFile("BOB.RPT", "");
  }

  // Runs the road from a fresh copy of the class; returns its frames.
  std::vector<std::string> road() {
    writeFile("ANN.RPT", "");
    FrameLog log(display);
    display.type(startKeys() + script_.keys);
    runTest(0.0, &log);
    results_ = screen();
    display.type(" 1\r4\r5\r6\r9\r");
    runTest(0.0, &log);
    return log.frames;
  }

  testing::DrillScript script_;
  TextScreen results_;
};

// A class settings file that sets nothing of what it can (the roster off, no
// list, no word) shows the screens of a class without one, frame for frame,
// and those are the screens kept as golden.
TEST_F(ClassSettingsOff, ScreensAreThoseOfAClassWithoutSettings) {
  testing::FakeWordHasher hasher;
  wordHasher = &hasher;
  const std::vector<std::string> without = road();
  EXPECT_TRUE(testing::matchesGolden(results_, "results"));
  const std::string report = readFile("ANN.RPT");
  const int bells = display.bells();

  writeFile("KLOVIX.CLS", "\"ROSTER\",\"OFF\"\r\n\"NOT KNOWN HERE\",\"X\"\r\n");
  const std::vector<std::string> with = road();
  EXPECT_TRUE(testing::matchesGolden(results_, "results"));
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i) EXPECT_EQ(with[i], without[i]) << "frame " << i;
  EXPECT_EQ(readFile("ANN.RPT"), report);
  EXPECT_EQ(display.bells(), 2 * bells);
  EXPECT_EQ(hasher.checks, 0);
  EXPECT_EQ(readFile("KLOVIX.CLS"), "\"ROSTER\",\"OFF\"\r\n\"NOT KNOWN HERE\",\"X\"\r\n");
}

}  // namespace
}  // namespace klovix
