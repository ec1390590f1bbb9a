#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace klovix {

// The one-way form of the teacher's word, made and checked by a well-kept
// library behind this interface; the program never stores or compares the
// word itself. Calls come from the program's one thread and may take a
// moment (the hash is slow on purpose); none throws.
class WordHasher {
 public:
  virtual ~WordHasher() = default;

  // The stored form of `word`, salted, naming its own method; nothing when
  // the library cannot be had.
  virtual std::optional<std::string> hash(std::string_view word) = 0;

  // Whether `word` is the one `stored` was made from; nothing when the
  // library cannot be had or does not know the form of `stored`.
  virtual std::optional<bool> matches(std::string_view stored, std::string_view word) = 0;

  // Why the last call gave nothing, for a message.
  virtual std::string problem() const = 0;
};

}  // namespace klovix
