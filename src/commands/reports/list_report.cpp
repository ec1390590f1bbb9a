/*
 * Shows or prints a student's report as a table with numbered rows. Both commands go through
 * openReport, which asks for the name and leaves the file open as number 1; they then read it
 * record by record and close it themselves. The screen form stops for a key between pages, while
 * the printed form runs straight through under a single heading. Both take their row items from
 * reportRowItems.
 */
#include <string>
#include <vector>

#include "classfiles/report_file.hpp"
#include "classfiles/report_table.hpp"
#include "commands/common/file_name_prompt.hpp"
#include "commands/reports/report_commands.hpp"
#include "console/console.hpp"
#include "shell/shell.hpp"

namespace klovix {
namespace {

constexpr int kPageRows = 16;
constexpr int kLastPageStart = 209;  // from here on the rows run on without prompts

// Row 1 is left out because the first heading already stands above it. Rows 17, 33 and so on start
// a page, up to 209, which is 13 * 16 + 1; row 225 would fit the pattern but gets no prompt.
bool startsNewPage(float rowNumber) {
  const int n = static_cast<int>(rowNumber);
  return n > 1 && n <= kLastPageStart && (n - 1) % kPageRows == 0;
}

void reportHeader(Console& console, const std::string& baseName) {
  console.setColour(9);
  console.endLine();
  console.columnStep(33);
  console.print("REPORT -- ", Separator::None);
  console.setColour(2);
  console.print(baseName);
  console.setColour(14);
  console.endLine();
  console.print(kReportColumnHeader);
  console.setColour(4);
  console.print(std::string(80, '-'));
}

void screenRow(Console& console, float rowNumber, const ReportRecord& record) {
  const std::vector<std::string> items = reportRowItems(rowNumber, record);
  console.setColour(15);
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The colour changes once, before the third item, even when that item is empty and prints
    // nothing.
    if (i == 2) console.setColour(1);
    if (!items[i].empty()) console.print(items[i], Separator::None);
  }
  console.endLine();
}

void pagePrompt(Console& console, int column, std::string_view text) {
  console.setColour(15);
  console.endLine();
  console.columnStep(column);
  console.print(text);
  console.waitKey();
}

// The shared first steps: the prompt, the file trap, the open, a clear screen.
std::optional<ChosenFile> openReport(Shell& shell, const PromptVariant& variant, TrapId trap) {
  shell.discardState();
  std::optional<ChosenFile> chosen = fileNamePrompt(shell, variant);
  if (!chosen) return std::nullopt;
  // Armed after the name prompt and just before the open, so that a report that cannot be opened
  // meets the trap of the calling command.
  shell.armTrap(trap);
  shell.console().files().openInput(1, chosen->fileName);
  shell.console().clearScreen();
  return chosen;
}

}  // namespace

void listReport(Shell& shell) {
  const std::optional<ChosenFile> chosen =
      openReport(shell, prompts::kListReport, TrapId::ListReportFile);
  if (!chosen) return;
  Console& console = shell.console();
  FileStore& files = console.files();
  reportHeader(console, chosen->baseName);
  float rowNumber = 0;
  while (!files.atEnd(1)) {
    // The record is read before the page prompt, so the prompt appears only when another row
    // follows: a report of 16 rows goes straight to the closing prompt.
    const ReportRecord record = readRecord(files, 1);
    rowNumber += 1;
    if (startsNewPage(rowNumber)) {
      pagePrompt(console, 30, "Hit Key for Next Page !");
      console.clearScreen();
      reportHeader(console, chosen->baseName);
    }
    screenRow(console, rowNumber, record);
  }
  files.close(1);
  pagePrompt(console, 23, "End of Report, Hit Key to Continue !");
}

void printReport(Shell& shell) {
  const std::optional<ChosenFile> chosen =
      openReport(shell, prompts::kPrintReport, TrapId::PrintReportFile);
  if (!chosen) return;
  FileStore& files = shell.console().files();
  Printer& printer = shell.console().printer();
  printer.begin(chosen->baseName);
  printer.endLine();
  printer.endLine();
  printer.columnStep(33);
  printer.print("REPORT -- ", Separator::None);
  printer.print(chosen->baseName);
  printer.endLine();
  printer.print(kReportColumnHeader);
  printer.print(std::string(80, '-'));
  float rowNumber = 0;
  while (!files.atEnd(1)) {
    const ReportRecord record = readRecord(files, 1);
    rowNumber += 1;
    for (const std::string& item : reportRowItems(rowNumber, record)) {
      if (!item.empty()) printer.print(item, Separator::None);
    }
    printer.endLine();
  }
  printer.endLine();
  files.close(1);
  printer.finish();
}

}  // namespace klovix
