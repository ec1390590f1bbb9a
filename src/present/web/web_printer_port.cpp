#include "present/web/web_printer_port.hpp"

#include <emscripten.h>

#include <string>

#include "console/cp437.hpp"

// `text` is the printout as UTF-8 for the print page; `bytes` are the
// printed bytes themselves, for the download.
EM_JS(void, klovix_print, (const char* title, const char* text, const char* bytes, int count), {
  klovixPage.printout(UTF8ToString(title), UTF8ToString(text), HEAPU8.slice(bytes, bytes + count));
});

namespace klovix {

namespace {

// The printed bytes are code page 437, like the screen; the print page shows
// them with the same glyphs. Line ends stay as they are.
std::string printableText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n') {
      text += c;
    } else {
      appendUtf8(text, cp437ToUnicode(byte));
    }
  }
  return text;
}

}  // namespace

PrinterStatus WebPrinterPort::submit(std::string_view title, std::string_view bytes) {
  const std::string name(title);
  const std::string text = printableText(bytes);
  klovix_print(name.c_str(), text.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  return PrinterStatus::Ok;
}

}  // namespace klovix
