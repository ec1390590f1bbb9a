/*
 * Names word lists, checks words, and writes or reads them one record each. writeWord does not
 * call wordProblem, so the check is up to its caller.
 */
#include "classfiles/word_list_file.hpp"

#include "classfiles/class_file_names.hpp"
#include "console/store/file_store.hpp"
#include "console/text_ops.hpp"

namespace klovix {

std::string wordListFileName(std::string_view baseName) {
  return classFileName(FileKind::WordList, baseName);
}

WordProblem wordProblem(std::string_view word) {
  if (word.empty()) return WordProblem::Empty;
  // The size is in bytes: 34 still fits, 35 is too long.
  if (word.size() > kMaxWordLength) return WordProblem::TooLong;
  if (word.find('"') != std::string_view::npos) return WordProblem::HoldsQuote;
  return WordProblem::None;
}

void writeWord(FileStore& files, int fileNumber, std::string_view word) {
  files.writeTextRecord(fileNumber, wordInCapitals(word));
}

std::string readWord(FileStore& files, int fileNumber) { return files.readTextField(fileNumber); }

}  // namespace klovix
