#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace klovix {

class FileStore;

// The longest word a list holds.
inline constexpr std::size_t kMaxWordLength = 34;

// The list's base name plus ".FIL".
std::string wordListFileName(std::string_view baseName);

// Why a word cannot go into a list, if it cannot.
enum class WordProblem { None, Empty, TooLong, HoldsQuote };

// The list's record form has no escape for a double quote: a word holding one
// would read back as two words, so such a word is refused like an empty one.
WordProblem wordProblem(std::string_view word);

// Writes `word` in capitals (wordInCapitals) as one record of the list open
// for output as `fileNumber`.
void writeWord(FileStore& files, int fileNumber, std::string_view word);

// Reads the next word of the list open for input as `fileNumber`, as it
// stands in the file.
std::string readWord(FileStore& files, int fileNumber);

}  // namespace klovix
