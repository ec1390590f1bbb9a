/*
 * Turns a typed name into a base name and a file name by trimming, converting to the code page and
 * upper-casing it, then checks the result against the store's rules. Whatever step fails leaves
 * its phrase in the caller's problem string.
 */
#include "teacher/commands/name_argument.hpp"

#include "classfiles/class_file_names.hpp"
#include "console/store/file_names.hpp"
#include "console/text_ops.hpp"
#include "teacher/commands/text_lines.hpp"

namespace klovix {

std::optional<NameArgument> nameArgument(std::string_view given, FileKind kind,
                                         std::string& problem) {
  static constexpr std::string_view kRules =
      "1 to 8 characters, none of . \" * + , / : ; < = > ? [ \\ ] |";
  const std::string trimmed = nameWithoutBlanks(given);
  std::string reason;
  const std::optional<std::string> typed = codePageText(trimmed, reason);
  if (!typed) {
    problem = reason;
    return std::nullopt;
  }
  NameArgument name;
  name.baseName = upperCase(*typed);
  name.fileName = classFileName(kind, name.baseName);
  const std::string_view extension = extensionOf(kind);
  const std::string_view base = name.baseName;
  if (base.size() > extension.size() && base.ends_with(extension)) {
    // The extension typed as well: the name before it may be all that was meant.
    const std::string_view meant =
        std::string_view(trimmed).substr(0, trimmed.size() - extension.size());
    std::string ignored;
    // The same checks run on the shorter name, so the hint only offers a name that would pass. If
    // the extension is .RPT, "amy.rpt" is answered with "try amy".
    if (nameArgument(meant, kind, ignored)) {
      problem =
          "the " + std::string(extension) + " is added to it (try " + std::string(meant) + ")";
      return std::nullopt;
    }
  }
  // The dot is looked for in the base name alone, as the file name has the extension on it.
  if (base.find('.') != std::string_view::npos || !storeName(name.fileName, Wildcards::Refused)) {
    problem = kRules;
    return std::nullopt;
  }
  return name;
}

}  // namespace klovix
