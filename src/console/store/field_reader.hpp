#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace klovix {

// Puts the next bytes of a file into `into` and returns how many (0 at the
// physical end), or throws Failure.
using ByteSupplier = std::function<std::size_t(char* into, std::size_t capacity)>;

// Moves the file on past a hole of a sparse file (bytes that are all NUL and
// take no disk), when it stands in one; called only between two blocks while
// bytes are read past.
using HoleSkipper = std::function<void()>;

// The bytes of one input file, fetched a block at a time. A byte 0x1A ends
// the data wherever it stands: nothing after it is ever handed out.
class InputBuffer {
 public:
  static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;

  explicit InputBuffer(ByteSupplier supply, std::size_t blockBytes = kBlockBytes,
                       HoleSkipper skipHole = {});

  // True when no byte is left before the physical end or before a 0x1A.
  bool atEnd() {
    if (pos_ < size_) return false;
    if (ended_) return true;
    return !fill();
  }
  // Both require !atEnd().
  char peek() const { return block_[pos_]; }
  void advance() { ++pos_; }
  // Moves on to the next byte that is one of `stops`, or to the end of the
  // data, a block at a time; a long run of other bytes costs little.
  void skipToAny(std::string_view stops);

 private:
  static constexpr char kEndMark = 0x1A;

  bool fill();

  ByteSupplier supply_;
  HoleSkipper skipHole_;
  std::vector<char> block_;
  std::size_t pos_ = 0;
  std::size_t size_ = 0;  // the block's bytes before a 0x1A
  bool ended_ = false;    // no block follows: the physical end or a 0x1A was met
};

// The most a field keeps: the line input takes no more, so no longer word can
// be typed and no longer field can be a number. Whatever a field holds beyond
// its first kMaxFieldBytes bytes (counted as read, NUL and LF too; only
// leading tabs take no room) is read past, so memory and time stay flat
// whatever a file holds.
inline constexpr std::size_t kMaxFieldBytes = 255;

// Reads one text field: blanks skipped, then a quoted field (everything up to
// the closing quote, NUL dropped, then blanks and one comma or CR LF consumed)
// or an unquoted one (up to a comma or CR LF, LF and NUL dropped, leading tabs
// and trailing blanks removed). Fails with InputPastEnd when the data ends
// while the leading blanks are skipped.
std::string readTextField(InputBuffer& in);

// Reads one number field: blanks skipped, the field runs to a blank, comma or
// CR, and its leading number is the value (0 if it has none). The separator
// after it is consumed, also after trailing blanks. Fails with InputPastEnd
// when no data is left. Both keep at most kMaxFieldBytes bytes of a field.
float readNumberField(InputBuffer& in);

}  // namespace klovix
