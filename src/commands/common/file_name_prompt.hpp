#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "classfiles/class_file_names.hpp"

namespace klovix {

class Shell;

enum class UpperCase { No, Yes };
enum class LengthCheck { No, Yes };

// One use of the file-name prompt.
struct PromptVariant {
  FileKind kind;
  std::string_view verb;     // shown in green
  std::string_view closing;  // shown in blue
  UpperCase upperCase;
  LengthCheck lengthCheck;  // at most 8 characters
};

namespace prompts {
inline constexpr PromptVariant kMakeFile{FileKind::WordList, "MAKE ", ") ? ", UpperCase::Yes,
                                         LengthCheck::No};
inline constexpr PromptVariant kListFile{FileKind::WordList, "LIST", " ) ? ", UpperCase::Yes,
                                         LengthCheck::No};
inline constexpr PromptVariant kPrintFile{FileKind::WordList, "PRINT ", ") ? ", UpperCase::Yes,
                                          LengthCheck::No};
inline constexpr PromptVariant kDeleteFile{FileKind::WordList, "DELETE ", ") ? ", UpperCase::No,
                                           LengthCheck::No};
inline constexpr PromptVariant kReportLog{FileKind::Report, "LOG", " ) ? ", UpperCase::Yes,
                                          LengthCheck::Yes};
inline constexpr PromptVariant kTestWordList{FileKind::WordList, "USE", " ) ? ", UpperCase::Yes,
                                             LengthCheck::No};
inline constexpr PromptVariant kListReport{FileKind::Report, "LIST ", ") ? ", UpperCase::Yes,
                                           LengthCheck::No};
inline constexpr PromptVariant kPrintReport{FileKind::Report, "PRINT ", ") ? ", UpperCase::Yes,
                                            LengthCheck::No};
inline constexpr PromptVariant kDeleteReport{FileKind::Report, "DELETE ", ") ? ", UpperCase::No,
                                             LengthCheck::No};
}  // namespace prompts

// What the prompt produced: the base name (upper-cased where the variant
// says so) and the file name, base name plus the kind's extension.
struct ChosenFile {
  std::string baseName;
  std::string fileName;
};

// Lists the files of the variant's kind and asks for a name. Returns nothing
// when the answer is empty. A name too long for a variant that checks the
// length shows "Must Use 8 Letters or Less" and restarts the command. An
// `offered` name is said on a line of its own above the question and stands
// ready on the answer's line.
std::optional<ChosenFile> fileNamePrompt(Shell& shell, const PromptVariant& variant,
                                         std::string_view offered = {});

// Beep, "Must Use 8 Letters or Less", a key, and the command starts again.
[[noreturn]] void mustUse8Letters(Shell& shell);

}  // namespace klovix
