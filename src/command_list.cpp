/*
 * Gives out one static table of the nine menu commands by reference; an entry's position decides
 * its place in the menu.
 */
#include "command_list.hpp"

#include "reports/report_commands.hpp"
#include "spelltest/spelling_test.hpp"
#include "wordlists/word_list_commands.hpp"

namespace klovix {

const CommandTable& menuCommands() {
  static constexpr CommandTable kCommands = {
      makeFile,     listFile,   printFile,   deleteFile,   reportLog,
      spellingTest, listReport, printReport, deleteReport,
  };
  return kCommands;
}

}  // namespace klovix
