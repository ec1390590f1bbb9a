/*
 * Cuts a descriptor's bytes into lines, one decoded block at a time. readBlock() waits for input
 * or a signal and fetches raw bytes, fill() decodes them into text_, and next() cuts lines between
 * begin_ and end_, carrying a line that crosses blocks in partial_. Bytes taken by head() are
 * handed on by fill() or readAll(), so after it a caller uses either next() or readAll().
 */
#include "teacher/commands/line_stream.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "teacher/cli/interrupt_watch.hpp"

namespace klovix {
namespace {

constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
constexpr std::size_t kHeadBytes = 8;

}  // namespace

LineStream::LineStream(int fd, InterruptWatch& watch, std::size_t maxLineBytes,
                       std::uint64_t byteLimit, TextEncoding encoding)
    : fd_(fd),
      watch_(watch),
      maxLineBytes_(maxLineBytes),
      byteLimit_(byteLimit),
      block_(kBlockBytes),
      decoder_(encoding) {
  partial_.reserve(maxLineBytes_);
}

std::size_t LineStream::readBlock() {
  for (;;) {
    pollfd ready[2] = {{fd_, POLLIN, 0}, {watch_.fd(), POLLIN, 0}};
    // Without a descriptor to watch, only the input is polled.
    const int watched = watch_.fd() >= 0 ? 2 : 1;
    if (::poll(ready, static_cast<nfds_t>(watched), -1) < 0 && errno != EINTR) {
      throw ReadFailure{errno};
    }
    // Asked before the read, and also after a poll cut short by EINTR, so a signal wins over
    // waiting input.
    if (const std::optional<int> signal = watch_.pending()) throw Interrupted{*signal};
    if (ready[0].revents == 0) continue;
    const ssize_t n = ::read(fd_, block_.data(), block_.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) throw ReadFailure{errno};
    bytesRead_ += static_cast<std::uint64_t>(n);
    // Exactly byteLimit_ bytes still pass; one more throws.
    if (bytesRead_ > byteLimit_) throw TooMuchText{};
    if (n == 0) inputEnded_ = true;
    return static_cast<std::size_t>(n);
  }
}

std::string_view LineStream::head() {
  while (head_.size() < kHeadBytes && !inputEnded_) {
    const std::size_t n = readBlock();
    head_.append(block_.data(), n);
  }
  return head_;
}

std::string LineStream::readAll() {
  std::string all = std::move(head_);
  head_.clear();
  while (!inputEnded_) {
    const std::size_t n = readBlock();
    all.append(block_.data(), n);
  }
  return all;
}

// Decodes the next block into text_; false at the end of the input.
bool LineStream::fill() {
  while (!head_.empty() || !inputEnded_) {
    text_.clear();
    if (!head_.empty()) {
      // An input shorter than the head has ended already, and the decoder must be told so here, as
      // no later block will.
      decoder_.decode(head_, text_, inputEnded_);
      head_.clear();
    } else {
      const std::size_t n = readBlock();
      // The empty last block is decoded too, which tells the decoder that the input is over.
      decoder_.decode(std::string_view(block_.data(), n), text_, n == 0);
    }
    begin_ = 0;
    end_ = text_.size();
    // A block may decode to nothing, such as a lone byte-order mark; the loop then reads on.
    if (end_ > 0) return true;
  }
  return false;
}

bool LineStream::next(Line& line) {
  for (;;) {
    if (begin_ == end_) {
      if (atEnd_ || !fill()) {
        atEnd_ = true;
        // Text after the last line end is still a line and is delivered once.
        if (!inPartial_) return false;
        inPartial_ = false;
        line = {++lineNumber_, partial_, partialTooLong_};
        return true;
      }
    }
    // The flag outlives the block, so a CR LF split between two blocks ends one line, not two.
    if (skipLineFeed_) {
      skipLineFeed_ = false;
      if (text_[begin_] == '\n') {
        ++begin_;
        continue;
      }
    }
    const char* start = text_.data() + begin_;
    const char* stop = text_.data() + end_;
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
      // Cannot wrap round, as partial_ is never filled past maxLineBytes_.
      const std::size_t room = maxLineBytes_ - partial_.size();
      if (piece.size() > room) partialTooLong_ = true;
      partial_.append(piece.substr(0, room));
      begin_ = end_;
      continue;
    }
    skipLineFeed_ = *at == '\r';
    begin_ = static_cast<std::size_t>(at - text_.data()) + 1;
    ++lineNumber_;
    if (inPartial_) {
      inPartial_ = false;
      const std::size_t room = maxLineBytes_ - partial_.size();
      if (piece.size() > room) partialTooLong_ = true;
      partial_.append(piece.substr(0, room));
      line = {lineNumber_, partial_, partialTooLong_};
    } else {
      line = {lineNumber_, piece.substr(0, maxLineBytes_), piece.size() > maxLineBytes_};
    }
    return true;
  }
}

}  // namespace klovix
