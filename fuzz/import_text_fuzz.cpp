// The import's reading of a text file of arbitrary bytes: every line that
// becomes a word must be one the list can hold and read back, and the list
// written through the store's replacement must read back as those words,
// upper-cased, with no temporary file left behind.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "classfiles/word_list_file.hpp"
#include "commands/teacher/text_lines.hpp"
#include "console/file_store.hpp"
#include "console/text_ops.hpp"
#include "fuzz_support.hpp"

namespace {

using klovix::fuzzing::require;

void checkWord(const std::string& word) {
  require(klovix::wordProblem(word) == klovix::WordProblem::None, "a word passes the word rules");
  for (const char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    require(byte >= 32 && byte != 127, "a word holds no control byte");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<klovix::TextLine> lines = klovix::wordLines(bytes);
  std::vector<std::string> words;
  int previous = 0;
  for (const klovix::TextLine& line : lines) {
    require(line.lineNumber > previous, "line numbers rise");
    previous = line.lineNumber;
    require(line.refusal.empty() != line.word.empty(), "a line is a word or a refusal");
    if (!line.refusal.empty()) continue;
    checkWord(line.word);
    words.push_back(klovix::wordInCapitals(line.word));
  }
  if (words.empty()) return 0;

  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  {
    klovix::FileStore store(scratch.str());
    store.openReplacement(1, "FUZZ.FIL");
    for (const std::string& word : words) klovix::writeWord(store, 1, word);
    require(store.commitReplacement(1, klovix::Overwrite::No), "a new list is committed");
    store.openInput(1, "FUZZ.FIL");
    for (const std::string& word : words) {
      require(!store.atEnd(1), "every word is in the list");
      require(klovix::readWord(store, 1) == word, "a word reads back as written");
    }
    require(store.atEnd(1), "nothing follows the last word");
    store.close(1);
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.str()))
    ++entries;
  require(entries == 1, "only the list is left in the directory");
  scratch.empty();
  return 0;
}
