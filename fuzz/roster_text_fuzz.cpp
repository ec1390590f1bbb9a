// The reader of a class list over arbitrary bytes: every name it gives is
// tidy (no line end or tab, no blank at either end or two together), and the
// lines they stand on rise and lie within the text.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz_support.hpp"
#include "teacher/commands/roster_text.hpp"

namespace {

using klovix::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const klovix::RosterText roster = klovix::readRosterText(text);
  const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  require(roster.problem.empty() || roster.entries.empty(), "a list with a problem has no names");
  std::size_t previous = 0;
  for (const klovix::RosterEntry& entry : roster.entries) {
    const std::string_view name = entry.name;
    require(!name.empty(), "a name is not empty");
    require(name.find_first_of("\r\n\t") == std::string_view::npos, "a name is one line");
    require(name.front() != ' ' && name.back() != ' ', "a name has no blank at either end");
    require(name.find("  ") == std::string_view::npos, "a name has no two blanks together");
    require(entry.line > previous && entry.line <= lines, "the lines rise within the text");
    previous = entry.line;
  }
  return 0;
}
