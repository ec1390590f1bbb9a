#include "shell/message_screens.hpp"

#include <string>

#include "console/console.hpp"

namespace klovix {
namespace {

void badNameLines(Console& console, int column, std::string_view text) {
  console.clearScreen();
  console.placeCursor(12, column);
  console.print(text);
  console.endLine();
  console.columnStep(28);
  console.print("Please hit key to Re-Enter");
  console.beep();
  console.waitKey();
}

}  // namespace

void badNameScreen(Console& console) { badNameLines(console, 33, "Bad  File  Name"); }

void badNameOrPrinterScreen(Console& console) {
  badNameLines(console, 21, "Bad  File  Name    OR    Printer  Not  On");
}

void newStudentScreen(Console& console) {
  console.clearScreen();
  console.placeCursor(12, 29);
  console.print("If you have a New Student");
  console.columnStep(27);
  console.print("Please go to Report Log first");
  console.columnStep(33);
  console.print("Hit key for Menu");
  console.beep();
  console.waitKey();
}

void createdMessage(Console& console, std::string_view reportFileName) {
  // An existing report is never emptied, even one that appeared just now.
  console.files().createExclusive(reportFileName);
  console.clearScreen();
  console.placeCursor(12, 26);
  console.print("Report ", Separator::None);
  console.print(reportFileName, Separator::None);
  console.print(" Is Created");
  console.endLine();
  console.columnStep(33);
  console.print("Hit Key for Menu");
  console.beep();
  console.waitKey();
}

}  // namespace klovix
