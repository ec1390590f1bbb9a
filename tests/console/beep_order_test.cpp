#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.hpp"
#include "music_fakes.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"

namespace klovix {
namespace {

// Keeps row 1 of every frame it is given, and what it showed when it rang.
class ShownRowDisplay : public HeadlessDisplay {
 public:
  void present(const Frame& frame) override {
    HeadlessDisplay::present(frame);
    shown = frame.text->rowText(1);
  }
  void bell() override {
    HeadlessDisplay::bell();
    shownAtBell.push_back(shown);
  }
  std::string shown;
  std::vector<std::string> shownAtBell;
};

class RecordingSpeakerOver : public testing::RecordingSpeaker {
 public:
  explicit RecordingSpeakerOver(const ShownRowDisplay& display) : display_(display) {}
  void beep(TimePoint now) override {
    RecordingSpeaker::beep(now);
    shownAtBeep.push_back(display_.shown);
  }
  std::vector<std::string> shownAtBeep;

 private:
  const ShownRowDisplay& display_;
};

// A message screen prints its text and then beeps: the text must be on the
// screen when the beep sounds, by speaker or by the terminal's bell.
TEST(Beep, ComesAfterTheTextOnTheScreen) {
  for (const BeepVia via : {BeepVia::Speaker, BeepVia::TerminalBell}) {
    ShownRowDisplay display;
    RecordingSpeakerOver speaker(display);
    HeadlessPrinterPort printer;
    Console console({display, display, speaker, via, printer, "."});
    console.print("Bad file name", Separator::None);
    console.beep();
    const std::vector<std::string>& heard =
        via == BeepVia::Speaker ? speaker.shownAtBeep : display.shownAtBell;
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].substr(0, 13), "Bad file name");
  }
}

}  // namespace
}  // namespace klovix
