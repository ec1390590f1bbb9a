// klovix-demo: the graphics screen and the music player on their own, as the
// spelling test uses them: the shrinking circles with a word across them, the
// reward's four-pane figures with "VERY GOOD", and the closing tune played in
// the background. A key ends each part.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands/spelltest/closing_tune.hpp"
#include "console/console.hpp"
#include "console/failure.hpp"
#include "present/common/system_clock.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/modules/module_loader.hpp"
#include "present/modules/module_proxies.hpp"
#include "present/sound/speaker_factory.hpp"
#include "present/terminal/terminal_display.hpp"
#include "startup/settings.hpp"

namespace {

using namespace klovix;
using std::chrono::milliseconds;

void circles(Console& console) {
  console.clearScreen();
  // 42 circles, from radius 210 down to 5, with 50 ms after each: about two seconds in pauses.
  for (int radius = 210; radius >= 5; radius -= 5) {
    console.graphics().circle({150, 100}, static_cast<float>(radius), 2);
    console.pause(milliseconds(50));
  }
  console.placeCursor(12, 1);
  // Blanks a band from row 12 on, so that the word on row 13 does not stand among the circles'
  // lines.
  for (int i = 0; i < 3; ++i) console.print(std::string(40, ' '));
  console.placeCursor(13, 17);
  console.print("KLOVIX");
  console.placeCursor(25, 1);
  // Separator::None matters on row 25: ending the line there would make TextScreen scroll the
  // picture above up by a row.
  console.print("Hit a key", Separator::None);
  console.waitKey();
}

void figures(Console& console) {
  console.clearScreen();
  GraphicsScreen& graphics = console.graphics();
  // 34 figures, from r = 123 down to 24, each drawn after a pause of 60 ms.
  for (int r = 123; r >= 24; r -= 3) {
    console.pause(milliseconds(60));
    // Each box has two neighbouring tips of the figure as opposite corners, and each later call
    // starts from the point where the one before ended, so the order of the four counts. For r =
    // 24 the tips are (88, 99), (160, 75), (232, 99) and (160, 123), then back to the first. For r
    // = 123 the left tip is at x = -209, outside the screen.
    graphics.box({160 - 3 * r, 99}, {160, 99 - r}, 2);
    graphics.boxFromLastPoint({160 + 3 * r, 99}, 2);
    graphics.boxFromLastPoint({160, 99 + r}, 2);
    graphics.boxFromLastPoint({160 - 3 * r, 99}, 2);
  }
  for (int row = 11; row <= 15; ++row) {
    // Row 13 gets 16 characters, columns 13 to 28, with the words starting at column 17; the other
    // rows get 9 blanks, columns 16 to 24.
    console.placeCursor(row, row == 13 ? 13 : 16);
    console.print(row == 13 ? "    VERY GOOD   " : std::string(9, ' '));
  }
  for (std::string_view music : kClosingTune) console.playMusic(music);
  console.placeCursor(25, 1);
  console.print("Hit a key to end", Separator::None);
  console.waitKey();
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is looked at; anything else there means the terminal.
  const bool window = argc > 1 && std::string_view(argv[1]) == "--window";
  // The demonstration keeps quiet about settings it cannot use.
  Warnings ignored;
  std::vector<std::string> alsoIgnored;
  const Settings settings = readSettings({}, processEnvironment(), ignored);
  // Declared before the sound and the display, which may come from its modules, so it is destroyed
  // after both.
  BackendModules modules(BackendModules::besideProgram(KLOVIX_MODULE_DIR_FROM_BIN));
  SoundSetup sound = openSound(
      settings.sound, [&modules] { return openSdlSpeakerModule(modules); }, alsoIgnored);
  std::string problem;
  std::unique_ptr<Display> display;
  if (window) display = openWindowModule(modules, &problem);
  // The terminal stands in when no window was asked for or the window could not be opened;
  // `problem` is printed only if this fails as well.
  if (!display) display = TerminalDisplay::open(problem);
  for (const std::string& line : modules.takeProblems())
    std::fprintf(stderr, "klovix-demo: %s\n", line.c_str());
  if (!display) {
    std::fprintf(stderr, "klovix-demo: %s\n", problem.c_str());
    return 2;
  }
  SystemClock clock;
  HeadlessPrinterPort noPrinter;
  try {
    Console console({*display, clock, *sound.speaker, sound.beepVia, noPrinter, "."});
    console.setScreenMode(ScreenMode::Graphics);
    circles(console);
    figures(console);
  } catch (const ProgramEnd& end) {
    // By now the console has been destroyed, while the display, clock and speaker it was given
    // still exist.
    return end.exitStatus;
  }
  return 0;
}
