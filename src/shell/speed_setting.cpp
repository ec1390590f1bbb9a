#include <cstddef>
#include <string>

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
  // One line a row of the table, the labels lined up at their right end.
  constexpr std::size_t kLabelWidth = 6;
  int row = 5;
  int number = 1;
  for (const SpeedSetting& speed : kSpeedTable) {
    console_.placeCursor(row, 34);
    console_.print(std::to_string(number++) + " -- " +
                   std::string(kLabelWidth - speed.speedLabel.size(), ' ') +
                   std::string(speed.speedLabel));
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
    const int digit = key.ch - '0';
    if (!key.isExtended() && digit >= 1 && digit <= static_cast<int>(kSpeedTable.size())) {
      choice = digit;
    }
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
