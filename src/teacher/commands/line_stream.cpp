/*
 * Cuts the bytes of a descriptor into lines while holding one block and at most one unfinished
 * line. next() scans the part of the block between begin_ and end_ for a line end and calls fill()
 * when that part is used up. A line that crosses blocks is gathered in partial_, and the flags
 * carry its state, and that of a CR just seen, into the next round or call.
 */
#include "teacher/commands/line_stream.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "teacher/cli/interrupt_watch.hpp"

namespace klovix {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

LineStream::LineStream(int fd, InterruptWatch& watch, std::size_t maxLineBytes,
                       std::uint64_t byteLimit)
    : fd_(fd),
      watch_(watch),
      maxLineBytes_(maxLineBytes),
      byteLimit_(byteLimit),
      block_(kBlockBytes) {
  partial_.reserve(maxLineBytes_);
}

// Reads the next block; false at the end of the input.
bool LineStream::fill() {
  for (;;) {
    pollfd ready[2] = {{fd_, POLLIN, 0}, {watch_.fd(), POLLIN, 0}};
    const int watched = watch_.fd() >= 0 ? 2 : 1;
    if (::poll(ready, static_cast<nfds_t>(watched), -1) < 0 && errno != EINTR) {
      throw ReadFailure{errno};
    }
    // Comes before read(), so a pending signal wins over input that is ready; a poll() cut short
    // by EINTR gets here too.
    if (const std::optional<int> signal = watch_.pending()) throw Interrupted{*signal};
    if (ready[0].revents == 0) continue;
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) throw ReadFailure{errno};
    const bool first = bytesRead_ == 0;
    bytesRead_ += static_cast<std::uint64_t>(n);
    if (bytesRead_ > byteLimit_) throw TooMuchText{};
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (first && std::string_view(block_.data(), end_).substr(0, 3) == kByteOrderMark) begin_ = 3;
    return n > 0;
  }
}

bool LineStream::next(Line& line) {
  for (;;) {
    if (begin_ == end_) {
      if (atEnd_ || !fill()) {
        atEnd_ = true;
        // Text that stops without a line end still gives its last line, once; atEnd_ keeps later
        // calls from reading again.
        if (!inPartial_) return false;
        inPartial_ = false;
        line = {++lineNumber_, partial_, partialTooLong_};
        return true;
      }
    }
    // The CR has already ended its line. Its LF may only come with the next block, so the flag
    // outlasts the call.
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (block_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = block_.data() + begin_;
    const char* stop = block_.data() + end_;
    const char* at = start;
    while (at != stop && *at != '\n' && *at != '\r') ++at;
    const std::string_view piece(start, static_cast<std::size_t>(at - start));
    if (at == stop) {
      // The line goes on in the next block: keep what fits.
      if (!inPartial_) {
        inPartial_ = true;
        partial_.clear();
        partialTooLong_ = false;
      }
      // partial_ never exceeds maxLineBytes_, so this cannot wrap. With a limit of 10 and 8 bytes
      // kept, a piece of 5 adds 2 and marks the line too long.
      const std::size_t room = maxLineBytes_ - partial_.size();
      if (piece.size() > room) partialTooLong_ = true;
      partial_.append(piece.substr(0, room));
      begin_ = end_;
      continue;
    }
    skipLineFeed_ = *at == '\r';
    begin_ = static_cast<std::size_t>(at - block_.data()) + 1;
    ++lineNumber_;
    if (inPartial_) {
      inPartial_ = false;
      const std::size_t room = maxLineBytes_ - partial_.size();
      if (piece.size() > room) partialTooLong_ = true;
      partial_.append(piece.substr(0, room));
      line = {lineNumber_, partial_, partialTooLong_};
    } else {
      // Not copied: the view points into block_, which the next fill() overwrites.
      line = {lineNumber_, piece.substr(0, maxLineBytes_), piece.size() > maxLineBytes_};
    }
    return true;
  }
}

}  // namespace klovix
