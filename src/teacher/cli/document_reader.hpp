#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// One paragraph of a word processor's document as the import reads it: a
// table's cells come one by one, and a line break inside a paragraph starts
// another.
struct DocumentParagraph {
  enum class Kind { Text, ListItem, Heading };
  Kind kind = Kind::Text;
  std::string text;   // UTF-8
  std::string style;  // the style's name as the document gives it, for a heading
};

struct DocumentReading {
  // What the file is, for the messages: "Word document", "OpenDocument
  // text", or "zip archive" for one that cannot be opened; empty for an
  // archive that is neither document.
  std::string format;
  std::vector<DocumentParagraph> paragraphs;
  // Why a document of that format could not be read; empty when it could.
  std::string problem;
};

// What the import needs of a Unicode and a document library: made by the
// klovix-documents module, so that the program maps those libraries only
// when a teacher imports a document or a text with combining accents.
class DocumentReader {
 public:
  virtual ~DocumentReader() = default;

  // Reads a .docx or an .odt held whole in `bytes`, a zip archive.
  virtual DocumentReading read(std::string_view bytes) = 0;

  // UTF-8 text in Unicode's composed form (NFC); nothing when it is not
  // UTF-8.
  virtual std::optional<std::string> composed(std::string_view utf8) = 0;
};

// The module's file and its entry point:
// extern "C" DocumentReader* klovixMakeDocumentReader(); the caller owns it.
inline constexpr std::string_view kDocumentsModule = "klovix-documents.so";
inline constexpr const char* kMakeDocumentReaderEntry = "klovixMakeDocumentReader";

}  // namespace klovix
