#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "console/printer_port.hpp"
#include "console/word_hasher.hpp"
#include "teacher/cli/document_reader.hpp"
#include "teacher/cli/output_style.hpp"

namespace klovix {

// What the teacher's commands work with: the class directory, the two output
// streams, and the devices, which the program's entry point supplies.
struct TeacherContext {
  std::string directory = ".";
  // Where the class's files are, as the messages say it.
  std::string place = "in this directory";
  std::ostream& out;
  std::ostream& err;
  OutputStyle style;
  // The printer of the printer setting; called only for a printout.
  std::function<std::unique_ptr<PrinterPort>()> makePrinter;
  // Why the printer setting cannot be used, if it cannot: a printout then
  // reports this instead of a printer that is not on.
  std::optional<std::string> printerProblem;
  // Shows a file with the desktop's program for it; nothing on success,
  // otherwise why it could not.
  std::function<std::optional<std::string>(const std::string& path)> openOnDesktop;
  // The reader of documents and composer of accents, made when the import
  // first needs one; nothing, with the reason in `problem`, when it cannot be
  // had. Unset where there is none.
  std::function<std::unique_ptr<DocumentReader>(std::string& problem)> makeDocumentReader = {};
  // Makes and checks the teacher's word; null where the edition has no way to.
  WordHasher* wordHasher = nullptr;
  // Asks the teacher for a line that must not show (the teacher's word):
  // `question` on the terminal, the answer without echo. Nothing when no
  // answer can be read.
  std::function<std::optional<std::string>(std::string_view question)> askSecret = {};
};

// Starts a diagnostic line of `command` on the error stream: "klovix
// import: ", followed by what went wrong.
inline std::ostream& diagnostic(TeacherContext& context, std::string_view command) {
  return context.err << "klovix " << command << ": ";
}

// Exit statuses of the teacher's commands.
inline constexpr int kTeacherOk = 0;
inline constexpr int kTeacherFailed = 1;
inline constexpr int kTeacherUsage = 2;

}  // namespace klovix
