// The reader the klovix-documents module makes: the archive through libzip,
// its parts through libxml2, composed accents through utf8proc.
#include <utf8proc.h>
#include <zip.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "teacher/documents/documents.hpp"

namespace klovix {
namespace {

// Far above any class's document, and the bound on what a part may unpack
// to, so that a small archive cannot fill memory.
constexpr std::size_t kMaxPartBytes = std::size_t{16} * 1024 * 1024;

// Compared with the whole mimetype entry, so even a trailing line end there makes the archive not
// count as an OpenDocument text.
constexpr std::string_view kOdtType = "application/vnd.oasis.opendocument.text";

struct ZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Tells the formats apart by their entries: word/document.xml makes a Word document, and otherwise
// the mimetype entry must name an OpenDocument text. Any other archive that opens gives a default
// DocumentReading.
class LibraryDocumentReader : public DocumentReader {
 public:
  DocumentReading read(std::string_view bytes) override {
    std::string problem;
    ZipArchive archive(bytes, problem);
    if (!problem.empty()) return {.format = "zip archive", .paragraphs = {}, .problem = problem};
    if (std::optional<std::string> document =
            archive.entry("word/document.xml", kMaxPartBytes, problem)) {
      // Styles that are missing or unreadable do not stop the reading; the reason is dropped and
      // the document is read with an empty style part.
      std::string ignored;
      const std::string styles =
          archive.entry("word/styles.xml", kMaxPartBytes, ignored).value_or("");
      return readWordDocument(*document, styles);
    }
    // entry leaves `problem` empty for a missing part, so a text here means that the Word part
    // exists but could not be read. Without this test such a file would go on to the OpenDocument
    // check.
    if (!problem.empty()) return {.format = "Word document", .paragraphs = {}, .problem = problem};
    const std::optional<std::string> type = archive.entry("mimetype", 256, problem);
    if (!type || *type != kOdtType) return {};
    const std::optional<std::string> content = archive.entry("content.xml", kMaxPartBytes, problem);
    if (!content) {
      return {.format = "OpenDocument text",
              .paragraphs = {},
              .problem = problem.empty() ? "no content.xml" : problem};
    }
    std::string ignored;
    const std::string styles = archive.entry("styles.xml", kMaxPartBytes, ignored).value_or("");
    return readOpenDocument(*content, styles);
  }

  // Joins a letter and its combining accent where Unicode has one character for both: 65 CC 81
  // becomes C3 A9. The length is passed along, so the view needs no closing NUL.
  std::optional<std::string> composed(std::string_view utf8) override {
    utf8proc_uint8_t* result = nullptr;
    const utf8proc_ssize_t length =
        utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()),
                     static_cast<utf8proc_ssize_t>(utf8.size()), &result,
                     static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    if (length < 0) return std::nullopt;
    // utf8proc allocates the result with malloc, so it is copied into the string and then released
    // with free.
    std::string text(reinterpret_cast<const char*>(result), static_cast<std::size_t>(length));
    std::free(result);
    return text;
  }
};

}  // namespace

ZipArchive::ZipArchive(std::string_view bytes, std::string& problem) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source) {
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // On success the archive owns its source.
    if (!zip_) zip_source_free(source);
  }
  // The message belongs to `error`, so it has to be copied into `problem` before zip_error_fini.
  if (!zip_) problem = zip_error_strerror(&error);
  zip_error_fini(&error);
}

ZipArchive::~ZipArchive() {
  // zip_discard closes the archive without writing anything back and releases the source it owns.
  if (zip_) zip_discard(zip_);
}

std::optional<std::string> ZipArchive::entry(const char* name, std::size_t maxBytes,
                                             std::string& problem) {
  if (!zip_) return std::nullopt;
  // The handle closes on every way out of this method, and so before the archive it belongs to is
  // discarded.
  const std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen(zip_, name, 0));
  if (!file) {
    // An entry that is there but cannot be opened (encrypted, an unknown
    // method) is a problem; one that is not there is none.
    if (zip_name_locate(zip_, name, 0) >= 0) problem = zip_strerror(zip_);
    return std::nullopt;
  }
  std::string bytes;
  std::vector<char> block(std::size_t{64} * 1024);
  for (;;) {
    const zip_int64_t n = zip_fread(file.get(), block.data(), block.size());
    if (n < 0) {
      problem = zip_file_strerror(file.get());
      return std::nullopt;
    }
    if (n == 0) break;
    // The limit counts the bytes really unpacked, not the size the archive states, and is tested
    // before they are appended. An entry of exactly `maxBytes` still passes.
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
      problem = std::string(name) + " unpacks to more than " +
                std::to_string(maxBytes / (std::size_t{1024} * 1024)) + " MiB";
      return std::nullopt;
    }
    bytes.append(block.data(), static_cast<std::size_t>(n));
  }
  // An entry with no content gives an empty string, which callers can tell from nothing.
  return bytes;
}

std::unique_ptr<DocumentReader> makeLibraryDocumentReader() {
  return std::make_unique<LibraryDocumentReader>();
}

}  // namespace klovix
