#include "desktop_teacher.hpp"

#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "classfolder_command/class_folder_command.hpp"
#include "present/openssl/openssl_word_hasher.hpp"
#include "present/sodium/sodium_word_hasher.hpp"
#include "startup/desktop/devices.hpp"
#include "teacher/cli/descriptor_output.hpp"
#include "teacher/cli/desktop_open.hpp"
#include "teacher/cli/document_reader.hpp"
#include "teacher/cli/output_style.hpp"

namespace klovix {
namespace {

// A line of standard input; on a terminal `question` is asked first and the
// answer is not echoed.
std::optional<std::string> askSecret(std::string_view question) {
  termios saved{};
  const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    std::cerr << question << std::flush;
    termios silent = saved;
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << "\n";
  }
  if (!read) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

int runDesktopTeacher(std::span<const std::string_view> args, const Environment& environment,
                      BackendModules& modules) {
  const PrinterChoice printer = choosePrinter(environment, modules);
  // A word set before the shared form is still checked; a new one is made
  // in the shared form.
  SodiumWordHasher argon2;
  OpenSslWordHasher wordHasher(&argon2);
  // Standard output written by the command alone, so that a write that fails
  // is seen with its reason.
  DescriptorOutput standardOutput(1);
  std::ostream out(&standardOutput);
  TeacherContext context{.out = out,
                         .err = std::cerr,
                         .style = outputStyleFor(1),
                         .makePrinter = [&] { return makePrinter(printer.setting, modules); },
                         .printerProblem = printer.problem,
                         .openOnDesktop = openWithDesktop,
                         .makeDocumentReader =
                             [&](std::string& problem) {
                               using Make = DocumentReader*();
                               Make* make = modules.entryAs<Make>(
                                   kDocumentsModule, kMakeDocumentReaderEntry, problem);
                               return std::unique_ptr<DocumentReader>(make ? make() : nullptr);
                             },
                         .wordHasher = &wordHasher,
                         .askSecret = askSecret};
  return runTeacherCommandLine(args, context, modules);
}

}  // namespace klovix
