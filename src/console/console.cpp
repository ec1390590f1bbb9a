#include "console/console.hpp"

#include <utility>

#include "console/clock_text.hpp"
#include "console/failure.hpp"
#include "console/number_form.hpp"

namespace klovix {

namespace {
constexpr std::chrono::milliseconds kSpeechLookIn{5};
}

Console::Console(ConsoleDevices devices)
    : display_(devices.display),
      clock_(devices.clock),
      beepVia_(devices.beepVia),
      files_(std::move(devices.directory)),
      printer_(devices.printerPort),
      wordHasher_(devices.wordHasher),
      music_(devices.speaker, *this) {}

void Console::setScreenMode(ScreenMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  if (mode == ScreenMode::Graphics) {
    graphics_.reset();
    text_.setSink(nullptr);
    text_.reset(40, GraphicsScreen::kDefaultDrawingColour, 0);
    // From now on every character printed is drawn into its 8 x 8 cell.
    text_.setSink(&graphics_);
  } else {
    text_.setSink(nullptr);
    text_.reset(textWidth_, 7, 0);
  }
}

void Console::setWidth(int widthCols) {
  if (widthCols != 40 && widthCols != 80) throw Failure{ErrorCode::IllegalFunctionCall};
  const bool changes = widthCols != textWidth_;
  textWidth_ = widthCols;
  // The graphics screen always has 40 columns; the new width shows on the
  // next switch back to text.
  if (changes && mode_ == ScreenMode::Text) text_.reset(textWidth_, 7, 0);
}

void Console::clearScreen() {
  text_.clear();
  if (mode_ == ScreenMode::Graphics) graphics_.clear();
}

void Console::setColour(int fg, std::optional<int> bg) {
  if (mode_ == ScreenMode::Graphics) {
    // In graphics the colour operation takes the background and palette.
    graphics_.setColour(fg, bg.value_or(static_cast<int>(graphics_.palette())));
    return;
  }
  text_.setColour(fg, bg);
}

void Console::placeCursor(int row, std::optional<int> col) { text_.placeCursor(row, col); }

void Console::print(std::string_view text, Separator sep) { text_.print(text, sep); }

void Console::printNumber(float value, Separator sep) { text_.print(screenForm(value), sep); }

void Console::columnStep(int n) { text_.columnStep(n); }

void Console::showCursor(int row, int col) {
  cursorVisible_ = true;
  cursorRow_ = row;
  cursorCol_ = col;
}

void Console::hideCursor() { cursorVisible_ = false; }

void Console::present() {
  Frame frame;
  frame.mode = mode_;
  frame.widthCols = text_.widthCols();
  frame.text = &text_;
  if (mode_ == ScreenMode::Graphics) frame.graphics = &graphics_;
  frame.cursorVisible = cursorVisible_;
  frame.cursorRow = cursorRow_;
  frame.cursorCol = cursorCol_ > frame.widthCols ? frame.widthCols : cursorCol_;
  display_.present(frame);
}

void Console::takeInput(std::optional<TimePoint> deadline) {
  arrived_.clear();
  // Speech waiting for its synthesis starts as soon as it is ready, so the
  // wait looks in on it at short intervals; keys and deadlines are unchanged.
  if (speech_.waiting()) {
    const TimePoint soon = display_.now() + kSpeechLookIn;
    if (!deadline || soon < *deadline) deadline = soon;
  }
  const WaitResult result = display_.waitInput(deadline, arrived_);
  speech_.deliver();
  typeAhead_.insert(typeAhead_.end(), arrived_.begin(), arrived_.end());
  if (result.endStatus) throw ProgramEnd{*result.endStatus};
}

std::string Console::keyPoll() {
  if (typeAhead_.empty()) {
    present();
    takeInput(display_.now());
  }
  if (typeAhead_.empty()) return {};
  const Key key = typeAhead_.front();
  typeAhead_.pop_front();
  if (key.isExtended()) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.ch));
}

Key Console::waitKey() {
  // A wait for the user ends a sequence of pauses, however soon a key comes.
  lastPauseDeadline_.reset();
  while (typeAhead_.empty()) {
    present();
    takeInput(std::nullopt);
  }
  const Key key = typeAhead_.front();
  typeAhead_.pop_front();
  return key;
}

void Console::discardTypeAhead() {
  takeInput(display_.now());
  typeAhead_.clear();
}

void Console::pause(std::chrono::nanoseconds duration) {
  const TimePoint now = display_.now();
  // A program that has fallen more than one pause behind starts afresh
  // rather than rush through the pauses that follow.
  const bool inSequence = lastPauseDeadline_ && now - *lastPauseDeadline_ <= duration;
  const TimePoint deadline = (inSequence ? *lastPauseDeadline_ : now) + duration;
  waitUntil(deadline);
  lastPauseDeadline_ = deadline;
}

void Console::waitUntil(TimePoint deadline) {
  present();
  while (display_.now() < deadline) takeInput(deadline);
}

void Console::beep() {
  // The beep comes after the text it goes with, so that text is on the
  // screen first.
  present();
  if (beepVia_ == BeepVia::Speaker) {
    music_.beep();
  } else {
    music_.waitUntilFinished();
    display_.bell();
  }
}

std::string Console::dateText() { return klovix::dateText(clock_.localTime()); }

std::string Console::timeText() { return klovix::timeText(clock_.localTime()); }

void Console::fileListing(std::string_view pattern) {
  const FileListing listing = files_.listing(pattern);
  print(listing.pathLine);
  if (listing.entries.empty()) throw Failure{ErrorCode::FileNotFound};
  constexpr int kEntryCols = 18;
  for (const std::string& entry : listing.entries) {
    print(entry, Separator::None);
    if (text_.cursorCol() - 1 + kEntryCols >= text_.widthCols()) endLine();
  }
  endLine();
  // The free bytes in the screen form's layout, but exact: a single-precision
  // number cannot hold today's disk sizes.
  print(" " + std::to_string(listing.freeBytes) + " ", Separator::None);
  print("Bytes free");
}

void Console::discardState() {
  speech_.discard();
  music_.discard();
  // A printout cut short by a failure goes out as it stands, as the lines a
  // line printer had already put on paper.
  printer_.abandon();
  try {
    files_.closeAll();
  } catch (const Failure&) {
    // Output that cannot be written now has nowhere to go: the command that
    // wrote it has already been left through a failure of its own.
  }
}

}  // namespace klovix
