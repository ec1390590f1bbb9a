#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "teacher/cli/document_reader.hpp"

struct zip;

namespace klovix {

// The reader of documents on libzip, libxml2 and utf8proc: what the
// klovix-documents module hands the import.
std::unique_ptr<DocumentReader> makeLibraryDocumentReader();

// A zip archive held in memory, through libzip.
class ZipArchive {
 public:
  // Opens the archive in `bytes`, which must outlive it; `problem` says why
  // when it cannot be opened.
  ZipArchive(std::string_view bytes, std::string& problem);
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // The entry `name`, read whole; nothing, with the reason in `problem`
  // (left empty when the entry is simply not there), when it cannot be had.
  // An entry that would unpack past `maxBytes` is refused.
  std::optional<std::string> entry(const char* name, std::size_t maxBytes, std::string& problem);

 private:
  zip* zip_ = nullptr;
};

// The paragraphs of WordprocessingML's document part, with its style part
// (empty when the document has none) to know headings and list styles by.
DocumentReading readWordDocument(std::string_view documentXml, std::string_view stylesXml);

// The paragraphs of an OpenDocument text's content part, with its style part
// (empty when it has none).
DocumentReading readOpenDocument(std::string_view contentXml, std::string_view stylesXml);

}  // namespace klovix
