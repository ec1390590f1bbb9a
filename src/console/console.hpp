#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.hpp"
#include "console/graphics_screen.hpp"
#include "console/keys.hpp"
#include "console/music.hpp"
#include "console/print_rules.hpp"
#include "console/printer.hpp"
#include "console/random_generator.hpp"
#include "console/speaker.hpp"
#include "console/speech.hpp"
#include "console/store/file_store.hpp"
#include "console/text_screen.hpp"
#include "console/word_hasher.hpp"

namespace klovix {

// The backends a console reaches its devices through; they must outlive it.
struct ConsoleDevices {
  Display& display;
  WallClock& clock;
  Speaker& speaker;
  BeepVia beepVia;
  PrinterPort& printerPort;
  std::string directory;  // where the program's files live: the caller's current directory
  // Checks the teacher's word; none where the edition has no way to.
  WordHasher* wordHasher = nullptr;
};

// The machine the program sees: its screens, keyboard, speaker, printer,
// files, clock and random generator. It owns all of their state and reaches
// real devices only through the backend interfaces it is given. Every command
// receives it.
class Console : private MusicClock {
 public:
  explicit Console(ConsoleDevices devices);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Screen modes. A change of mode or width clears the screen, homes the
  // cursor and restores the mode's default colours; setting what is already
  // in force changes nothing.
  void setScreenMode(ScreenMode mode);
  void setWidth(int widthCols);
  int widthCols() const { return text_.widthCols(); }

  void clearScreen();
  void setColour(int fg, std::optional<int> bg = std::nullopt);
  void placeCursor(int row, std::optional<int> col = std::nullopt);
  void print(std::string_view text, Separator sep = Separator::End);
  void printNumber(float value, Separator sep = Separator::None);
  void columnStep(int n);
  void endLine() { print("", Separator::End); }

  // The graphics screen; drawing on it is meant for the graphics mode.
  GraphicsScreen& graphics() { return graphics_; }

  TextScreen& textScreen() { return text_; }
  const TextScreen& textScreen() const { return text_; }

  // The line editor shows the cursor at the edit position while it runs.
  void showCursor(int row, int col);
  void hideCursor();

  // Keyboard. keyPoll never waits: "" when no key is waiting, one character,
  // or a zero byte and the scan code. waitKey waits for one key.
  std::string keyPoll();
  Key waitKey();
  // Drops every key typed so far.
  void discardTypeAhead();

  // Waits for `duration` on the monotonic clock, taking keys into the
  // type-ahead queue meanwhile. The screen is brought up to date first.
  // Pauses in a row keep a running deadline: one that begins within its own
  // length of the last pause's deadline ends `duration` after that deadline,
  // so drawing between them and late wake-ups do not add up over a sequence.
  // A wait for a key ends the sequence.
  void pause(std::chrono::nanoseconds duration);

  // Waits for background music to finish, then beeps.
  void beep();
  // Plays a text of the music notation; fails with code 5 on a bad one.
  void playMusic(std::string_view notation) { music_.play(notation); }

  // Saying and spelling words, when the program was given a speech engine.
  Speech& speech() { return speech_; }

  std::string dateText();
  std::string timeText();
  RandomGenerator& random() { return random_; }

  FileStore& files() { return files_; }
  Printer& printer() { return printer_; }
  // Null where the edition cannot check the teacher's word.
  WordHasher* wordHasher() { return wordHasher_; }
  // Prints the listing of the files matching `pattern`: the path line, the
  // entries four to a line at 80 columns, and the free bytes. Fails with
  // FileNotFound after the path line when nothing matches.
  void fileListing(std::string_view pattern);

  // Closes every file and silences the music and speech; screen, colours, seed and the
  // trap in force stay.
  void discardState();

  // Brings the backend's screen up to date (done automatically on waits).
  void present();

 private:
  void takeInput(std::optional<TimePoint> deadline);
  TimePoint now() override { return display_.now(); }
  void waitUntil(TimePoint deadline) override;

  Display& display_;
  WallClock& clock_;
  BeepVia beepVia_;
  TextScreen text_;
  GraphicsScreen graphics_;
  ScreenMode mode_ = ScreenMode::Text;
  int textWidth_ = 80;  // the width in force, kept across the graphics screen
  std::deque<Key> typeAhead_;
  std::vector<Key> arrived_;
  RandomGenerator random_;
  FileStore files_;
  Printer printer_;
  WordHasher* wordHasher_;
  MusicPlayer music_;
  Speech speech_{music_};
  std::optional<TimePoint> lastPauseDeadline_;
  bool cursorVisible_ = false;
  int cursorRow_ = 1;
  int cursorCol_ = 1;
};

}  // namespace klovix
