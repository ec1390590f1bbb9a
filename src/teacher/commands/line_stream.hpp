#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

class InterruptWatch;

// The lines of a text read from a descriptor a block at a time, so memory
// stays the same whatever the text holds: CR LF, LF or CR line ends, a UTF-8
// byte-order mark at the start skipped. A line longer than `maxLineBytes` is
// read past, not kept. Each read first waits for the input or a watched
// signal, whichever comes first.
class LineStream {
 public:
  struct Line {
    std::uint64_t number = 0;  // from 1
    std::string_view text;     // valid until the next call; cut when tooLong
    bool tooLong = false;
  };

  // `byteLimit` is the most the stream reads before it throws TooMuchText.
  LineStream(int fd, InterruptWatch& watch, std::size_t maxLineBytes, std::uint64_t byteLimit);

  // The next line; false at the end of the text. Throws ReadFailure,
  // TooMuchText, or Interrupted for a watched signal.
  bool next(Line& line);

 private:
  bool fill();

  int fd_;
  InterruptWatch& watch_;
  std::size_t maxLineBytes_;
  std::uint64_t byteLimit_;
  std::vector<char> block_;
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
