#include "commands/common/file_name_prompt.hpp"

#include "console/console.hpp"
#include "console/line_input.hpp"
#include "console/text_ops.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

struct KindTexts {
  std::string_view extension;
  std::string_view pattern;
  std::string_view question;
};

constexpr KindTexts textsOf(FileKind kind) {
  if (kind == FileKind::WordList) return {".FIL", "*.FIL", "Enter NAME of File you want to ( "};
  return {".RPT", "*.RPT", "Enter NAME of Report you want to ( "};
}

}  // namespace

std::optional<ChosenFile> fileNamePrompt(Shell& shell, const PromptVariant& variant) {
  Console& console = shell.console();
  const KindTexts texts = textsOf(variant.kind);
  console.clearScreen();
  console.setColour(9);
  shell.armTrap(TrapId::Listing);
  try {
    console.fileListing(texts.pattern);
  } catch (const Failure& failure) {
    if (!shell.goesOnLater(failure)) throw;
  }
  console.endLine();
  console.setColour(1);
  console.print(texts.question, Separator::None);
  console.setColour(2);
  console.print(variant.verb, Separator::None);
  console.setColour(1);
  console.print(variant.closing, Separator::None);
  console.setColour(2);
  const std::string answer = readText(console, QuestionMark::No);
  if (answer.empty()) return std::nullopt;

  ChosenFile chosen;
  chosen.baseName = variant.upperCase == UpperCase::Yes ? upperCase(answer) : answer;
  if (variant.lengthCheck == LengthCheck::Yes && chosen.baseName.size() > 8) mustUse8Letters(shell);
  chosen.fileName = chosen.baseName + std::string(texts.extension);
  return chosen;
}

void mustUse8Letters(Shell& shell) {
  Console& console = shell.console();
  console.beep();
  console.clearScreen();
  console.placeCursor(12, 28);
  console.print("Must Use 8 Letters or Less");
  console.endLine();
  console.columnStep(31);
  console.print("Hit Key to Continue");
  console.waitKey();
  throw RestartCommand{};
}

}  // namespace klovix
