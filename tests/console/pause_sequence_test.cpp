/*
 * Checks when Console::pause ends its waits, using a display that keeps its own time instead of
 * the machine's. The same SlowDisplay object is handed to the Console as display and as clock, so
 * drawing a frame and waking late both move the time the Console reads next. Each test calls
 * pause() and then compares the deadlines the display recorded. The parameterised cases cover an
 * unbroken run of pauses, and the two tests after them cover what ends such a run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <vector>

#include "console/console.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"

namespace klovix {
namespace {

using namespace std::chrono_literals;

// A display on a virtual clock where showing a frame takes `drawCost` and
// every wait wakes `lateness` after its deadline, as a loaded machine does.
class SlowDisplay : public Display, public WallClock {
 public:
  SlowDisplay(std::chrono::nanoseconds drawCost, std::chrono::nanoseconds lateness)
      : drawCost_(drawCost), lateness_(lateness) {}

  // The frame's content is ignored; just its cost in time counts here.
  void present(const Frame&) override { now_ += drawCost_; }
  WaitResult waitInput(std::optional<TimePoint> deadline, std::vector<Key>& keys) override {
    if (deadline) {
      deadlines.push_back(*deadline);
      // The maximum keeps the clock from running backwards when the deadline already lies in the
      // past.
      now_ = std::max(now_, *deadline + lateness_);
    } else {
      // A wait without a deadline returns a key and leaves the clock alone, so a key wait takes no
      // virtual time.
      keys.push_back(Key::character('k'));  // typed at once
    }
    return {};
  }
  TimePoint now() override { return now_; }
  void bell() override {}
  LocalTime localTime() override { return {}; }

  void elapse(std::chrono::nanoseconds time) { now_ += time; }

  std::vector<TimePoint> deadlines;

 private:
  std::chrono::nanoseconds drawCost_;
  std::chrono::nanoseconds lateness_;
  TimePoint now_{};
};

struct PauseCase {
  const char* name;
  std::chrono::nanoseconds drawCost;
  std::chrono::nanoseconds lateness;
  std::chrono::nanoseconds delay;
  bool keepsPace;  // each deadline one delay after the one before
};

void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PauseSequence : public ::testing::TestWithParam<PauseCase> {};

TEST_P(PauseSequence, DeadlinesFollowFromTheFirst) {
  const PauseCase& c = GetParam();
  SlowDisplay display(c.drawCost, c.lateness);
  HeadlessSpeaker speaker;
  HeadlessPrinterPort printer;
  Console console({display, display, speaker, BeepVia::TerminalBell, printer, "."});

  const TimePoint start = display.now();
  for (int k = 0; k < 42; ++k) console.pause(c.delay);
  ASSERT_EQ(display.deadlines.size(), 42u);
  if (c.keepsPace) {
    // The first pause starts after its frame is drawn; the rest keep pace.
    const TimePoint first = display.deadlines[0];
    EXPECT_EQ(first, start + c.delay);
    // A fixed grid from the first deadline shows that delays do not add up. With 2 ms of drawing
    // and 400 us of lateness, 2.4 ms are lost per pause, still under the 2.5 ms delay, so the next
    // grid point can be met.
    for (std::size_t k = 1; k < 42; ++k) EXPECT_EQ(display.deadlines[k], first + k * c.delay) << k;
  } else {
    // Too late to keep pace: every pause is a whole delay from its own start.
    for (std::size_t k = 1; k < 42; ++k) {
      // With 3 ms of lateness the wake-up already lies past the next grid point at 2.5 ms, so the
      // gap must hold at least the delay and one drawing: 3.5 ms.
      EXPECT_GE(display.deadlines[k] - display.deadlines[k - 1], c.delay + c.drawCost) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PauseSequence,
    ::testing::Values(PauseCase{"Instant", 0ns, 0ns, 2500us, true},
                      PauseCase{"DrawingAndLateWakeUps", 300us, 100us, 2500us, true},
                      PauseCase{"BehindByLessThanADelay", 2ms, 400us, 2500us, true},
                      PauseCase{"BehindByMoreThanADelay", 1ms, 3ms, 2500us, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PauseSequenceBreak, APauseLongAfterTheLastStartsAfresh) {
  SlowDisplay display(0ns, 0ns);
  HeadlessSpeaker speaker;
  HeadlessPrinterPort printer;
  Console console({display, display, speaker, BeepVia::TerminalBell, printer, "."});
  console.pause(10ms);
  display.elapse(5s);  // a key wait, say
  const TimePoint resumed = display.now();
  console.pause(10ms);
  ASSERT_EQ(display.deadlines.size(), 2u);
  // The first pause ends at 10 ms and the clock then stands at 5.01 s, so 5.02 s is expected;
  // keeping pace would give 20 ms, long past.
  EXPECT_EQ(display.deadlines[1], resumed + 10ms);
}

TEST(PauseSequenceBreak, AKeyWaitEndsTheSequenceHoweverSoonTheKeyComes) {
  SlowDisplay display(0ns, 0ns);
  HeadlessSpeaker speaker;
  HeadlessPrinterPort printer;
  Console console({display, display, speaker, BeepVia::TerminalBell, printer, "."});
  console.pause(10ms);
  display.elapse(1ms);
  console.waitKey();
  const TimePoint resumed = display.now();
  console.pause(10ms);
  ASSERT_EQ(display.deadlines.size(), 2u);
  // The clock stands at 11 ms after the key, so a fresh start gives 21 ms where a continued
  // sequence would give 20 ms. That 1 ms is what tells the two apart.
  EXPECT_EQ(display.deadlines[1], resumed + 10ms);
}

}  // namespace
}  // namespace klovix
