#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace klovix {

// The two kinds of file a class keeps besides the speed file.
enum class FileKind { WordList, Report };

// The longest base name a student's report may have.
inline constexpr std::size_t kMaxReportBaseLength = 8;

// ".FIL" or ".RPT".
std::string_view extensionOf(FileKind kind);

// "*.FIL" or "*.RPT": the listing pattern of the kind.
std::string_view patternOf(FileKind kind);

// The base name as given plus the kind's extension.
std::string classFileName(FileKind kind, std::string_view baseName);

// A typed name without the blanks around it, also those the line input keeps
// inside double quotes: no file name begins or ends in a blank, and a name of
// blanks alone is empty, which cancels like Enter alone.
std::string nameWithoutBlanks(std::string_view answer);

}  // namespace klovix
