#pragma once

namespace klovix {

class Console;

// Draws the title screen and waits for one key, which is discarded.
void showTitleScreen(Console& console);

}  // namespace klovix
