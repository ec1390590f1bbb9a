/*
 * Puts one file-name question on a cleared screen and turns the answer into a base name and a
 * class file name. The variant picks the file kind, the wording, the capitals and the length
 * check, so the commands share one routine. An empty answer comes back as nullopt, while a name
 * that is too long leaves by an exception and never reaches the caller.
 */
#include "commands/common/file_name_prompt.hpp"

#include "console/console.hpp"
#include "console/line_input.hpp"
#include "console/text_ops.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

constexpr std::string_view questionOf(FileKind kind) {
  return kind == FileKind::WordList ? "Enter NAME of File you want to ( "
                                    : "Enter NAME of Report you want to ( ";
}

}  // namespace

std::optional<ChosenFile> fileNamePrompt(Shell& shell, const PromptVariant& variant,
                                         std::string_view offered) {
  Console& console = shell.console();
  console.clearScreen();
  console.setColour(9);
  // Armed before the listing, since goesOnLater decides below whether a failed listing still leads
  // to the question or ends the prompt.
  shell.armTrap(TrapId::Listing);
  try {
    console.fileListing(patternOf(variant.kind));
  } catch (const Failure& failure) {
    if (!shell.goesOnLater(failure)) throw;
  }
  console.endLine();
  if (!offered.empty()) {
    console.setColour(1);
    console.print("This week's list is ", Separator::None);
    console.setColour(2);
    console.print(offered, Separator::None);
    console.setColour(1);
    console.print(": Enter takes it, Esc clears it for another");
  }
  console.setColour(1);
  console.print(questionOf(variant.kind), Separator::None);
  console.setColour(2);
  console.print(variant.verb, Separator::None);
  console.setColour(1);
  console.print(variant.closing, Separator::None);
  console.setColour(2);
  const std::string answer = nameWithoutBlanks(readText(console, QuestionMark::No, {}, offered));
  if (answer.empty()) return std::nullopt;

  ChosenFile chosen;
  chosen.baseName = variant.upperCase == UpperCase::Yes ? upperCase(answer) : answer;
  // The base name is measured without its extension. mustUse8Letters throws, so no file name is
  // built from a name that failed here.
  if (variant.lengthCheck == LengthCheck::Yes && chosen.baseName.size() > kMaxReportBaseLength)
    mustUse8Letters(shell);
  chosen.fileName = classFileName(variant.kind, chosen.baseName);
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
