/*
 * Drives the speed menu and the main menu with scripted keys and reads the result from screen
 * cells, files and the count of bells. The whole script is queued before `run`, which returns the
 * program's status, or `kScriptEnd` when the keys run out first. The leading blank of each script
 * passes the title screen. What comes next depends on the speed file: without a usable one the
 * speed menu is shown, so tests of the main menu write the file first.
 */
#include <gtest/gtest.h>

#include "console/failure.hpp"
#include "support/golden_screen.hpp"
#include "support/scenario.hpp"

namespace klovix {
namespace {

using testing::kScriptEnd;
using testing::Scenario;

class MainMenu : public Scenario {};

TEST_F(MainMenu, FirstRunAsksTheSpeedAndWritesTheSpeedFile) {
  display.type(" 2");
  EXPECT_EQ(run(), kScriptEnd);
  // The file holds the speed and not the menu number: key 2 stores 16.
  EXPECT_EQ(readFile("KLOVIX10.MHZ"), "16\r\n");
  EXPECT_EQ(at(8, 63, 8), "Speed = ");
  EXPECT_EQ(at(8, 71, 6), "16 MHZ");
  EXPECT_EQ(fg(8, 71), 12);
}

TEST_F(MainMenu, SpeedMenuScreen) {
  display.type(" ");
  run();
  EXPECT_EQ(display.bells(), 1);
  EXPECT_EQ(at(5, 34, 11), "1 --  8 MHZ");
  EXPECT_EQ(at(17, 34, 11), "7 -- 66 MHZ");
  EXPECT_EQ(fg(5, 34), 9);
  EXPECT_EQ(at(22, 15, 34), "Enter Speed of Computer  (1 - 7) ?");
  EXPECT_EQ(fg(22, 15), 1);
  // Column 48 is the question mark, the last of the 34 cells from column 15. Its 18 is green, 2,
  // plus 16 for blinking.
  EXPECT_EQ(fg(22, 48), 18);
}

struct SpeedFileCase {
  const char* name;
  const char* bytes;
  const char* label;  // nullptr: the speed menu is shown and the file deleted
};

// GoogleTest finds this overload when it prints a parameter and then shows the case's name instead
// of the raw bytes of the struct.
void PrintTo(const SpeedFileCase& c, std::ostream* os) { *os << c.name; }

class SpeedFiles : public Scenario, public ::testing::WithParamInterface<SpeedFileCase> {};

TEST_P(SpeedFiles, AreReadOrReplaced) {
  const SpeedFileCase& c = GetParam();
  writeFile("KLOVIX10.MHZ", c.bytes);
  display.type(" ");
  run();
  if (c.label) {
    // Six cells are read, so a shorter label is filled up: "8 MHZ" gets one blank. A label must
    // not exceed 6 characters, since the unsigned subtraction would wrap.
    EXPECT_EQ(at(8, 71, 6), std::string(c.label).append(6 - std::string(c.label).size(), ' '));
    EXPECT_EQ(readFile("KLOVIX10.MHZ"), c.bytes);
  } else {
    // The script ends before a speed is chosen, so no new file has taken the place of the deleted
    // one.
    EXPECT_FALSE(exists("KLOVIX10.MHZ"));
    EXPECT_EQ(at(22, 15, 23), "Enter Speed of Computer");
  }
}

// A file is accepted when its first line is a whole number among the menu's speeds; the line end
// may be absent and later lines are ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeedFiles,
    ::testing::Values(SpeedFileCase{"WithoutLineEnd", "33", "33 MHZ"},
                      SpeedFileCase{"WithMoreLines", "8\r\n99\r\nx\r\n", "8 MHZ"},
                      SpeedFileCase{"Fraction", "33.5\r\n", nullptr},
                      SpeedFileCase{"Zero", "0\r\n", nullptr},
                      SpeedFileCase{"NotInTable", "100\r\n", nullptr},
                      SpeedFileCase{"Word", "FAST\r\n", nullptr},
                      SpeedFileCase{"Empty", "", nullptr}, SpeedFileCase{"Blanks", "   ", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenu, SpeedMenuIgnoresOtherKeys) {
  // 0, 8 and 9 lie just outside the choices 1 to 7; the 5 typed last selects 33.
  display.type(" 089a\r");
  display.typeKey(Key::extended(scan::kUp));
  display.type("5");
  run();
  EXPECT_EQ(readFile("KLOVIX10.MHZ"), "33\r\n");
  EXPECT_EQ(display.bells(), 1);
}

TEST_F(MainMenu, MenuScreenTextsAndColours) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  display.type(" ");
  run();
  EXPECT_EQ(at(5, 23, 33), "           K L O V I X           ");
  // The title covers columns 23 to 55, so these are opposite corners of its bar, one row above the
  // text and one below.
  EXPECT_EQ(bg(4, 23), 1);
  EXPECT_EQ(bg(6, 55), 1);
  EXPECT_EQ(fg(5, 34), 2);
  EXPECT_EQ(
      row(7).substr(0, 80),
      std::string(
          "=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-= "));
  EXPECT_EQ(fg(7, 1), 4);
  EXPECT_EQ(bg(7, 1), 0);
  EXPECT_EQ(at(8, 5, 10), "12-22-2026");
  EXPECT_EQ(fg(8, 5), 2);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(fg(8, 35), 15);
  EXPECT_EQ(at(8, 63, 14), "Speed = 33 MHZ");
  EXPECT_EQ(at(11, 17, 41), "1 -- Make File                  6 -- Test");
  EXPECT_EQ(at(19, 49, 16), "0 -- Quit KLOVIX");
  EXPECT_EQ(fg(19, 17), 9);
  EXPECT_EQ(at(23, 24, 31), "Enter Number ( 1 - 9  or  0 ) ?");
  EXPECT_EQ(fg(23, 24), 9);
  // The prompt changes colour along its length: column 39 is the 1, 45 a blank before "or", 49 the
  // blank before the 0, 52 the bracket and 54 the question mark.
  EXPECT_EQ(fg(23, 39), 11);
  EXPECT_EQ(fg(23, 45), 9);
  EXPECT_EQ(fg(23, 49), 11);
  EXPECT_EQ(fg(23, 52), 9);
  EXPECT_EQ(fg(23, 54), 18);
}

TEST_F(MainMenu, ScreenMatchesItsGolden) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  display.type(" ");
  run();
  EXPECT_TRUE(testing::matchesGolden(screen(), "main_menu"));
}

TEST_F(MainMenu, QuitLeavesTheMenuOnTheScreen) {
  writeFile("KLOVIX10.MHZ", "33\r\n");
  // None of these keys is a choice, so the menu passes over them without a bell and 0 is the first
  // to act.
  display.type(" x\r\x1b");
  display.typeKey(Key::extended(scan::kDown));
  display.type("0");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(at(8, 35, 9), "MAIN MENU");
  EXPECT_EQ(display.bells(), 0);
}

TEST_F(MainMenu, SeedsFromMinutesAndSeconds) {
  struct Case {
    LocalTime time;
    // Minutes times 100 plus seconds, without the hour: 14:07:09 gives 7 * 100 + 9 = 709.
    double seed;
  } const cases[] = {{{2026, 1, 1, 9, 59, 59.0}, 5959},
                     {{2026, 1, 1, 10, 0, 0.0}, 0},
                     {{2026, 1, 1, 14, 7, 9.0}, 709}};
  for (const Case& c : cases) {
    HeadlessDisplay d;
    d.setLocalTime(c.time);
    Console console({d, d, speaker, BeepVia::TerminalBell, printer, dir_.string()});
    writeFile("KLOVIX10.MHZ", "33\r\n");
    // Static, so that the command can store into it without capturing anything.
    static std::uint32_t seen = 0;
    CommandTable commands{};
    // Key 6 runs entry 5. The command notes the generator's state before any number is drawn, then
    // leaves `run` by throwing.
    commands[5] = [](Shell& shell) {
      seen = shell.console().random().state();
      throw ProgramEnd{0};
    };
    Shell shell(console, commands, 0.0);
    d.type(" 6");
    try {
      shell.run();
    } catch (const ProgramEnd&) {
    }
    RandomGenerator expected;
    expected.seed(c.seed);
    EXPECT_EQ(seen, expected.state()) << c.seed;
  }
}

}  // namespace
}  // namespace klovix
