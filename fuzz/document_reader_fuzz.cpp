// The import's reader of documents on arbitrary bytes, taken as a zip
// archive, as WordprocessingML's document part and as OpenDocument's content
// part: it returns, every paragraph it gives is UTF-8 text that is not
// empty, and a reading with a problem gives no paragraphs.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "teacher/cli/output_style.hpp"
#include "teacher/documents/documents.hpp"

namespace {

using klovix::fuzzing::require;

void check(const klovix::DocumentReading& reading) {
  require(reading.problem.empty() || reading.paragraphs.empty(),
          "a reading with a problem gives no paragraphs");
  for (const klovix::DocumentParagraph& paragraph : reading.paragraphs) {
    require(!paragraph.text.empty(), "a paragraph has text");
    std::size_t at = 0;
    while (at < paragraph.text.size()) {
      require(klovix::decodeUtf8(paragraph.text, at).has_value(), "a paragraph is UTF-8");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  static const auto reader = klovix::makeLibraryDocumentReader();
  check(reader->read(bytes));
  check(klovix::readWordDocument(bytes, bytes));
  check(klovix::readOpenDocument(bytes, bytes));
  if (const auto composed = reader->composed(bytes)) {
    std::size_t at = 0;
    while (at < composed->size())
      require(klovix::decodeUtf8(*composed, at).has_value(), "composed text is UTF-8");
  }
  return 0;
}
