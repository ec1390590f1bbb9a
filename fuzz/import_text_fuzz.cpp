// The import's reading of a text file of arbitrary bytes, in the encoding it
// guesses (the first byte says which of the guesses and named encodings is
// tried): the stream's lines hold no line end and no more than their limit,
// every line that becomes a word must be one the list can hold and read back,
// and the list written through the store's replacement must read back as
// those words, upper-cased, with no temporary file left behind.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "classfiles/word_list_file.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"
#include "fuzz_support.hpp"
#include "teacher/cli/interrupt_watch.hpp"
#include "teacher/commands/line_stream.hpp"
#include "teacher/commands/text_lines.hpp"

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
  // A short line limit, so that lines past it are met often.
  constexpr std::size_t kLineLimit = 80;
  constexpr klovix::TextEncoding kEncodings[] = {
      klovix::TextEncoding::Guess,   klovix::TextEncoding::Guess,
      klovix::TextEncoding::Utf8,    klovix::TextEncoding::Utf16Le,
      klovix::TextEncoding::Utf32Be, klovix::TextEncoding::Windows1252};
  const klovix::TextEncoding encoding = size > 0 ? kEncodings[data[0] % 6] : kEncodings[0];
  const int fd = ::memfd_create("import-text", MFD_CLOEXEC);
  require(fd >= 0, "a memory file is made");
  require(::write(fd, data, size) == static_cast<ssize_t>(size), "the bytes are written");
  ::lseek(fd, 0, SEEK_SET);
  std::vector<std::string> words;
  {
    klovix::InterruptWatch watch;
    klovix::LineStream stream(fd, watch, kLineLimit, 1 << 20, encoding);
    klovix::LineStream::Line line;
    std::uint64_t previous = 0;
    while (stream.next(line)) {
      require(line.number > previous, "line numbers rise");
      previous = line.number;
      require(line.text.size() <= kLineLimit, "a line keeps at most its limit");
      require(line.text.find_first_of("\r\n") == std::string_view::npos, "a line holds no end");
      bool dropped = false;
      const std::string kept = klovix::withoutInvisibleMarks(line.text, dropped);
      const std::string_view trimmed = klovix::trimmedLine(kept);
      if (line.tooLong || trimmed.empty()) continue;
      for (const auto rules : {klovix::DocumentRules::KeepAll, klovix::DocumentRules::Apply}) {
        const klovix::TextLine result = klovix::classifyLine(trimmed, rules);
        require((result.kind == klovix::TextLine::Kind::Refused) != result.reason.empty(),
                "a refused line says why, and only a refused one");
        if (result.kind != klovix::TextLine::Kind::Word) continue;
        checkWord(result.word);
        if (rules == klovix::DocumentRules::Apply)
          words.push_back(klovix::wordInCapitals(result.word));
      }
    }
  }
  ::close(fd);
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
