#pragma once

#include <string_view>

namespace klovix {

class Console;

// The message screens the traps show. Each prints in the colour in force,
// beeps after its text and waits for one key, which is discarded.

// "Bad  File  Name" and "Please hit key to Re-Enter".
void badNameScreen(Console& console);
// The same with "Bad  File  Name    OR    Printer  Not  On".
void badNameOrPrinterScreen(Console& console);
// Sends a student without a report to the Report Log.
void newStudentScreen(Console& console);

}  // namespace klovix
