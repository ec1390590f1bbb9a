#pragma once

namespace klovix {

class Shell;

// Menu key 1: make a new word list.
void makeFile(Shell& shell);
// Menu key 2: show a word list on the screen, fifty entries a page.
void listFile(Shell& shell);
// Menu key 3: print a word list.
void printFile(Shell& shell);
// Menu key 4: delete a word list.
void deleteFile(Shell& shell);

}  // namespace klovix
