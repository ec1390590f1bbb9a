/*
 * Builds the menu's command table by value, in key order: makeFile is key 1, deleteReport key 9.
 */
#include "commands/command_list.hpp"

#include "commands/reports/report_commands.hpp"
#include "commands/spelltest/spelling_test.hpp"
#include "commands/wordlists/word_list_commands.hpp"

namespace klovix {

CommandTable menuCommands() {
  return {
      makeFile,     listFile,   printFile,   deleteFile,   reportLog,
      spellingTest, listReport, printReport, deleteReport,
  };
}

}  // namespace klovix
