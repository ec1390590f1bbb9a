#include "desktop_teacher.hpp"

#include <iostream>
#include <memory>
#include <ostream>
#include <string>

#include "classfolder_command/class_folder_command.hpp"
#include "startup/desktop/devices.hpp"
#include "teacher/cli/descriptor_output.hpp"
#include "teacher/cli/desktop_open.hpp"
#include "teacher/cli/document_reader.hpp"
#include "teacher/cli/output_style.hpp"

namespace klovix {

int runDesktopTeacher(std::span<const std::string_view> args, const Environment& environment,
                      BackendModules& modules) {
  const PrinterChoice printer = choosePrinter(environment, modules);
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
                             }};
  return runTeacherCommandLine(args, context, modules);
}

}  // namespace klovix
