#include <array>

#include "console/console.hpp"
#include "console/store/file_store.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

constexpr std::string_view kSpeedFileName = "KLOVIX10.MHZ";

}  // namespace

bool Shell::readSpeed() {
  FileStore& files = console_.files();
  std::optional<SpeedSetting> row;
  try {
    files.openInput(1, kSpeedFileName);
    row = lookupSpeed(files.readNumberField(1));
  } catch (const Failure& failure) {
    // A missing file goes to the speed menu through the trap. An empty or
    // unreadable one holds no number and counts as unknown content, or every
    // entry to the main menu would fail on it again.
    if (failure.code == ErrorCode::FileNotFound) throw;
  }
  files.close(1);
  if (row) {
    speed_ = *row;
    return true;
  }
  try {
    files.deleteFile(kSpeedFileName);
  } catch (const Failure&) {
    // It cannot be deleted; the speed menu's choice is then kept in memory.
  }
  return false;
}

void Shell::speedMenu() {
  console_.clearScreen();
  console_.beep();
  console_.setScreenMode(ScreenMode::Text);
  console_.setColour(9);
  static constexpr std::array<std::string_view, 7> kLines = {
      "1 --  8 MHZ", "2 -- 16 MHZ", "3 -- 20 MHZ", "4 -- 25 MHZ",
      "5 -- 33 MHZ", "6 -- 50 MHZ", "7 -- 66 MHZ",
  };
  int row = 5;
  for (std::string_view line : kLines) {
    console_.placeCursor(row, 34);
    console_.print(line);
    row += 2;
  }
  console_.setColour(1);
  console_.placeCursor(22, 15);
  console_.print("Enter Speed of Computer  (1 - 7) ", Separator::None);
  console_.setColour(18);
  console_.print("?");

  int choice = 0;
  while (choice == 0) {
    const Key key = console_.waitKey();
    if (!key.isExtended() && key.ch >= '1' && key.ch <= '7') choice = key.ch - '0';
  }
  const SpeedSetting& chosen = kSpeedTable[choice - 1];
  FileStore& files = console_.files();
  try {
    files.openOutput(1, kSpeedFileName);
    files.writeRecord(1, {RecordItem{chosen.speedMhz}});
    files.close(1);
    unsavedSpeed_.reset();
  } catch (const Failure&) {
    // The choice holds for this run even where the file cannot be written.
    console_.discardState();
    unsavedSpeed_ = chosen;
  }
}

}  // namespace klovix
