#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace klovix {

// The encodings the import reads. Guess reads UTF-8, and a text whose first
// byte past ASCII does not begin UTF-8 as Windows-1252; a byte-order mark
// decides before either.
enum class TextEncoding { Guess, Utf8, Windows1252, Utf16Le, Utf16Be, Utf32Le, Utf32Be };

// The encoding an --encoding value names (utf-8, windows-1252, utf-16le, ...,
// in any case); nothing for a name not known.
std::optional<TextEncoding> encodingNamed(std::string_view name);

// The encoding's name as the summary shows it ("Windows-1252", "UTF-16LE").
std::string_view encodingName(TextEncoding encoding);

// What kind of file the first bytes show that is not text the import reads,
// as a phrase ("a PDF document"); nothing for what may be text. A zip
// archive is "a zip archive": whether it is a document is for the document
// reader to tell. `named` is true when the teacher chose an encoding, which
// lets through a text without a byte-order mark that holds NUL bytes.
std::optional<std::string> binaryKind(std::string_view head, bool named);

// Whether the first bytes are those of a zip archive (a .docx or .odt is one).
bool isZipArchive(std::string_view head);

// Turns a text, given piece by piece, into UTF-8. A UTF-8 text passes as it
// is, even where a byte is not UTF-8 (the line is then refused for it), so an
// ASCII or UTF-8 text gives exactly its own bytes.
class TextDecoder {
 public:
  explicit TextDecoder(TextEncoding encoding) : encoding_(encoding) {}

  // Appends the UTF-8 form of the next piece to `out`; `last` is true for the
  // end of the text (the piece may then be empty).
  void decode(std::string_view piece, std::string& out, bool last);

  // What the text was read as once the decoder knows: Guess until then and
  // for a text that stayed ASCII.
  TextEncoding readAs() const { return encoding_; }

 private:
  void decodeKnown(std::string_view bytes, std::string& out, bool last);
  std::size_t decodeGuessing(std::string_view bytes, std::string& out, bool last);

  TextEncoding encoding_;
  bool started_ = false;
  // Bytes of a character, or of a byte-order mark, that goes on in the next
  // piece: at most four.
  std::string carried_;
};

}  // namespace klovix
