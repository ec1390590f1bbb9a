// The line input: the text-value rule on a raw line, and the whole line
// editor driven by keys taken from the input, on the headless backend.
//
// Input layout: byte 0 chooses the screen (bit 0: 40 columns, bit 1: the
// graphics screen) and the reader (bits 2-3); bytes 1 and 2 the row and
// column where the input starts; the rest are keys, one byte each, where
// 0xE0 and the byte after it make a key without a character (its scan code).

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/failure.hpp"
#include "console/keys.hpp"
#include "console/line_input.hpp"
#include "fuzz_support.hpp"
#include "present/headless/headless_display.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "present/headless/headless_speaker.hpp"

namespace {

using klovix::fuzzing::require;

constexpr std::uint8_t kExtendedPrefix = 0xE0;
// Ctrl+C ends the program with this status; a script that runs out, with
// the headless backend's own.
constexpr int kBreakExitStatus = 130;

void checkTextLine(std::string_view line) {
  const klovix::TextParse parsed = klovix::parseTextLine(line);
  if (parsed.status != klovix::TextStatus::Ok) {
    require(parsed.value.empty(), "a refused line gives no value");
    return;
  }
  require(line.find(parsed.value) != std::string_view::npos, "the value is a piece of the line");
  const std::size_t first = line.find_first_not_of(" \t");
  const bool quoted = first != std::string_view::npos && line[first] == '"';
  if (!quoted && !parsed.value.empty()) {
    require(parsed.value.find(',') == std::string::npos, "an unquoted value holds no comma");
    require(parsed.value.back() != ' ', "an unquoted value has no trailing blank");
    require(parsed.value.front() != ' ' && parsed.value.front() != '\t',
            "an unquoted value has no leading blank");
  }
}

enum class Reader { Line, Text, TextWithMark, Number };

struct Devices {
  klovix::HeadlessDisplay display;
  klovix::HeadlessPrinterPort printer;
  klovix::HeadlessSpeaker speaker;
  klovix::Console console{{display, display, speaker, klovix::BeepVia::TerminalBell, printer, "."}};
};

void typeKeys(klovix::HeadlessDisplay& display, std::string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(keys[i]);
    if (byte == kExtendedPrefix && i + 1 < keys.size()) {
      display.typeKey(klovix::Key::extended(static_cast<std::uint8_t>(keys[++i])));
    } else {
      display.typeKey(klovix::Key::character(byte));
    }
  }
  display.typeKey(klovix::Key::character(klovix::keych::kEnter));
}

// When the first line is typed with character keys alone, it is those
// characters, as far as 255 of them go; each one more only beeps.
std::optional<std::string> plainFirstLine(std::string_view keys) {
  const std::string_view typed =
      keys.substr(0, keys.find(static_cast<char>(klovix::keych::kEnter)));
  for (const char c : typed) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 32 || byte == kExtendedPrefix) return std::nullopt;
  }
  return std::string(typed.substr(0, klovix::kMaxLineLength));
}

// Reads values until Ctrl+C or the end of the keys ends the program.
void readUntilEnd(Devices& devices, Reader reader, const std::optional<std::string>& firstLine) {
  klovix::Console& console = devices.console;
  const klovix::TextScreen& screen = console.textScreen();
  for (bool first = true;; first = false) {
    switch (reader) {
      case Reader::Line: {
        const std::string line = klovix::readLine(console);
        require(line.size() <= klovix::kMaxLineLength, "a line has at most 255 characters");
        if (first && firstLine) {
          require(line == *firstLine, "plain characters are taken as typed");
          require(devices.display.bells() == 0 || firstLine->size() == klovix::kMaxLineLength,
                  "only a full line beeps at a plain character");
        }
        break;
      }
      case Reader::Text:
      case Reader::TextWithMark: {
        const auto mark =
            reader == Reader::Text ? klovix::QuestionMark::No : klovix::QuestionMark::Yes;
        require(klovix::readText(console, mark).size() <= klovix::kMaxLineLength,
                "a text is at most a line");
        break;
      }
      case Reader::Number:
        require(std::isfinite(klovix::readNumber(console, klovix::QuestionMark::Yes)),
                "a number read is finite");
        break;
    }
    require(screen.cursorRow() >= 1 && screen.cursorRow() <= klovix::TextScreen::kScrollRows,
            "after a line the cursor stands on rows 1-24");
    require(screen.cursorCol() == 1, "after a line the cursor stands in column 1");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  checkTextLine(bytes);
  if (size < 3) return 0;

  Devices devices;
  klovix::Console& console = devices.console;
  if (data[0] & 2) console.setScreenMode(klovix::ScreenMode::Graphics);
  if (data[0] & 1) console.setWidth(40);
  const auto reader = static_cast<Reader>((data[0] >> 2) & 3);
  console.placeCursor(data[1] % klovix::TextScreen::kRows + 1, data[2] % console.widthCols() + 1);
  typeKeys(devices.display, bytes.substr(3));

  try {
    readUntilEnd(devices, reader, plainFirstLine(bytes.substr(3)));
  } catch (const klovix::ProgramEnd& end) {
    require(end.exitStatus == kBreakExitStatus ||
                end.exitStatus == klovix::HeadlessDisplay::kScriptEndStatus,
            "the program ends by Ctrl+C or the end of the keys");
    if (end.exitStatus == klovix::HeadlessDisplay::kScriptEndStatus) {
      require(devices.display.keysLeft() == 0, "the keys end only when all are taken");
    }
  }
  return 0;
}
