#include "console/store/field_reader.hpp"

#include <array>
#include <cstring>
#include <utility>

#include "console/failure.hpp"
#include "console/number_form.hpp"

namespace klovix {
namespace {

constexpr char kQuote = '"';
constexpr char kCr = '\r';
constexpr char kLf = '\n';

// The bytes a field keeps, its first kMaxFieldBytes; the rest is read past.
// A fixed buffer: a field is read a byte at a time, and a string's growth
// check for each byte costs more than the reading.
class FieldBytes {
 public:
  void keep(char c) {
    if (size_ < kMaxFieldBytes) bytes_[size_++] = c;
  }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  // Left unset: only the first size_ bytes are ever read, and clearing 255
  // bytes for every field would cost more than reading it.
  std::array<char, kMaxFieldBytes> bytes_;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::size_t size_ = 0;
};

void skipBlanks(InputBuffer& in) {
  while (!in.atEnd() && in.peek() == ' ') in.advance();
}

void skipLeadingBlanksOrFail(InputBuffer& in) {
  skipBlanks(in);
  if (in.atEnd()) throw Failure{ErrorCode::InputPastEnd};
}

// Consumes a CR and the LF right after it; the CR must be next.
void consumeLineEnd(InputBuffer& in) {
  in.advance();
  if (!in.atEnd() && in.peek() == kLf) in.advance();
}

// After a quoted field or a number's trailing blanks: one comma or one line
// end belongs to the field; anything else begins the next field.
void consumeSeparator(InputBuffer& in) {
  if (in.atEnd()) return;
  if (in.peek() == ',') {
    in.advance();
  } else if (in.peek() == kCr) {
    consumeLineEnd(in);
  }
}

// Both readers count the bytes they read, not those they keep: a field of
// bytes that are dropped (NUL, say) is read past as fast as any other.
std::string readQuoted(InputBuffer& in) {
  in.advance();
  FieldBytes value;
  for (std::size_t read = 0; !in.atEnd(); ++read) {
    if (read == kMaxFieldBytes) in.skipToAny("\"");
    if (in.atEnd()) break;
    const char c = in.peek();
    in.advance();
    if (c == kQuote) {
      skipBlanks(in);
      consumeSeparator(in);
      break;
    }
    if (c != '\0') value.keep(c);
  }
  return std::string(value.view());
}

std::string readUnquoted(InputBuffer& in) {
  FieldBytes kept;
  for (std::size_t read = 0; !in.atEnd();) {
    if (read == kMaxFieldBytes) in.skipToAny(",\r");
    if (in.atEnd()) break;
    const char c = in.peek();
    if (c == ',') {
      in.advance();
      break;
    }
    if (c == kCr) {
      consumeLineEnd(in);
      break;
    }
    in.advance();
    // Leading tabs are dropped as they come, so they take no room.
    if (c == '\t' && kept.empty()) continue;
    ++read;
    if (c != kLf && c != '\0') kept.keep(c);
  }
  const std::string_view value = kept.view();
  const auto first = value.find_first_not_of('\t');
  if (first == std::string::npos) return {};
  const auto last = value.find_last_not_of(' ');
  return std::string(value.substr(first, last + 1 - first));
}

}  // namespace

InputBuffer::InputBuffer(ByteSupplier supply, std::size_t blockBytes, HoleSkipper skipHole)
    : supply_(std::move(supply)),
      skipHole_(std::move(skipHole)),
      block_(blockBytes == 0 ? 1 : blockBytes) {}

void InputBuffer::skipToAny(std::string_view stops) {
  while (!atEnd()) {
    const char* from = block_.data() + pos_;
    const std::size_t left = size_ - pos_;
    // memchr for each stop keeps this fast even in an unoptimised build.
    std::size_t next = left;
    for (const char stop : stops) {
      if (const void* found = std::memchr(from, stop, next)) {
        next = static_cast<std::size_t>(static_cast<const char*>(found) - from);
      }
    }
    pos_ += next;
    if (next < left) return;
    // A hole of a sparse file holds only NUL, which is no stop.
    if (skipHole_) skipHole_();
  }
}

bool InputBuffer::fill() {
  pos_ = 0;
  size_ = supply_(block_.data(), block_.size());
  if (size_ == 0) ended_ = true;
  // The data ends at a 0x1A: the block is cut there and nothing more is fetched.
  if (const void* mark = std::memchr(block_.data(), kEndMark, size_)) {
    size_ = static_cast<std::size_t>(static_cast<const char*>(mark) - block_.data());
    ended_ = true;
  }
  return size_ > 0;
}

std::string readTextField(InputBuffer& in) {
  skipLeadingBlanksOrFail(in);
  return in.peek() == kQuote ? readQuoted(in) : readUnquoted(in);
}

float readNumberField(InputBuffer& in) {
  skipLeadingBlanksOrFail(in);
  FieldBytes field;
  while (!in.atEnd()) {
    if (field.size() == kMaxFieldBytes) in.skipToAny(" ,\r");
    if (in.atEnd()) break;
    const char c = in.peek();
    if (c == ' ' || c == ',' || c == kCr) break;
    field.keep(c);
    in.advance();
  }
  skipBlanks(in);
  consumeSeparator(in);
  return leadingNumber(field.view());
}

}  // namespace klovix
