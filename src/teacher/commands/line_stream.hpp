#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "teacher/commands/text_encoding.hpp"

namespace klovix {

class InterruptWatch;

// The lines of a text read from a descriptor a block at a time, so memory
// stays the same whatever the text holds: CR LF, LF or CR line ends, in
// UTF-8 after the text's encoding is decoded (a byte-order mark at the start
// skipped). A line longer than `maxLineBytes` is read past, not kept. Each
// read first waits for the input or a watched signal, whichever comes first.
class LineStream {
 public:
  struct Line {
    std::uint64_t number = 0;  // from 1
    std::string_view text;     // valid until the next call; cut when tooLong
    bool tooLong = false;
  };

  // `byteLimit` is the most the stream reads before it throws TooMuchText.
  LineStream(int fd, InterruptWatch& watch, std::size_t maxLineBytes, std::uint64_t byteLimit,
             TextEncoding encoding = TextEncoding::Utf8);

  // The first bytes of the input as they are, before any line is read: at
  // least eight unless the input is shorter. Throws as next() does.
  std::string_view head();

  // The whole input as it is, the head included, for a file that is not read
  // by lines; instead of next(). Throws as next() does.
  std::string readAll();

  // The next line; false at the end of the text. Throws ReadFailure,
  // TooMuchText, or Interrupted for a watched signal.
  bool next(Line& line);

  // What the text was read as (see TextDecoder::readAs).
  TextEncoding readAs() const { return decoder_.readAs(); }

 private:
  // Reads what the input has next into block_; 0 at its end.
  std::size_t readBlock();
  bool fill();

  int fd_;
  InterruptWatch& watch_;
  std::size_t maxLineBytes_;
  std::uint64_t byteLimit_;
  std::vector<char> block_;
  TextDecoder decoder_;
  std::string head_;  // read by head() and not yet decoded
  bool inputEnded_ = false;
  std::string text_;  // the decoded block the lines are cut from
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t lineNumber_ = 0;
  std::string partial_;  // a line that goes on past the block
  bool inPartial_ = false;
  bool partialTooLong_ = false;
  bool skipLineFeed_ = false;
  bool atEnd_ = false;
};

struct ReadFailure {
  int errnoValue;
};

struct TooMuchText {};

}  // namespace klovix
