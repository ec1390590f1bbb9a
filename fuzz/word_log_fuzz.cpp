// The word log's readers over a log of arbitrary bytes: whatever the log
// holds, the words that come out could go into a list, the window never
// holds more tests than asked for, and the outputs are made without fault.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classfiles/word_list_file.hpp"
#include "console/store/file_store.hpp"
#include "fuzz_support.hpp"
#include "teacher/renderers/missed_words_output.hpp"
#include "teacher/rows/missed_words.hpp"

namespace {

using klovix::fuzzing::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the window, the rest is the log.
  const std::size_t window = 1 + data[0] % 8;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto& scratch = klovix::fuzzing::scratch();
  scratch.empty();
  scratch.write("FUZZ.WRD", bytes);
  {
    klovix::FileStore store(scratch.str());
    const klovix::StudentWords words = klovix::readStudentWords(store, "FUZZ", window);
    require(words.hasLog, "the log is there");
    require(words.tests <= window, "the window holds at most the tests asked for");
    for (const klovix::MissedWord& w : words.missed) {
      require(klovix::wordProblem(w.word) == klovix::WordProblem::None,
              "a missed word could go into a list");
      require(w.wrong > 0 && w.tests > 0 && w.tests <= words.tests, "a missed word was missed");
    }
    const std::vector<klovix::StudentWords> students = {words, words};
    const std::vector<klovix::HardWord> hardest = klovix::hardestWords(students);
    require(hardest.size() == words.missed.size(), "each missed word is one of the hardest");
    for (const klovix::HardWord& h : hardest) require(h.students == 2, "both students missed it");
    (void)klovix::hardestWordsLines(hardest, students, window, klovix::TextCharset::Utf8);
    (void)klovix::hardestWordsSection(hardest, students, window);
    (void)klovix::practiseLines(words, words.tests, klovix::TextCharset::Ascii);
    (void)klovix::practiseSection(words, words.tests);
  }
  scratch.empty();
  return 0;
}
