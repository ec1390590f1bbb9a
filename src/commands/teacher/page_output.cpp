/*
 * Delivers finished output to a file, standard output, the printer or the desktop. writePage and
 * printLines return nothing on success and otherwise a message without the command's name.
 * deliverPage writes the page first, shows it only if that worked and `open` is set, and turns any
 * message into an error line and an exit status.
 */
#include "commands/teacher/page_output.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "console/failure.hpp"
#include "console/printer.hpp"

namespace klovix {

std::optional<std::string> writePage(TeacherContext& context, std::string_view path,
                                     const std::string& page) {
  if (path == "-") {
    context.out << page;
    return std::nullopt;
  }
  std::ofstream file{std::string(path), std::ios::binary | std::ios::trunc};
  if (!file) return std::string("cannot write ") + std::string(path) + ": " + std::strerror(errno);
  file << page;
  // Output is buffered, so a full disk may show only when closing flushes it; the stream is
  // therefore tested again afterwards.
  file.close();
  if (!file) return "cannot write " + std::string(path);
  return std::nullopt;
}

std::optional<std::string> printLines(TeacherContext& context, std::string_view title,
                                      const std::vector<std::string>& lines) {
  // The problem may quote the setting as it was given.
  if (context.printerProblem) return diagnosticText(*context.printerProblem, context.style.glyphs);
  // The printer works through a reference to this port, so the port is declared first and
  // destroyed last.
  const std::unique_ptr<PrinterPort> port = context.makePrinter();
  Printer printer(*port);
  try {
    printer.begin(title);
    for (const std::string& line : lines) printer.print(line);
    printer.endLine();
    // Inside the try, so that a failure while ending the job also becomes a message.
    printer.finish();
  } catch (const Failure& failure) {
    switch (failure.code) {
      case ErrorCode::DeviceTimeout: return "the printer is not ready";
      case ErrorCode::OutOfPaper: return "the printer is out of paper";
      case ErrorCode::DeviceFault: return "the printer is not on, or does not take the job";
      default: return "cannot print (" + std::string(errorName(failure.code)) + ")";
    }
  }
  return std::nullopt;
}

int deliverPage(TeacherContext& context, std::string_view command, std::string_view path, bool open,
                const std::string& page) {
  if (const auto problem = writePage(context, path, page)) {
    context.err << "klovix " << command << ": " << diagnosticText(*problem, context.style.glyphs)
                << "\n";
    return kTeacherFailed;
  }
  if (!open) return kTeacherOk;
  if (const auto problem = context.openOnDesktop(std::string(path))) {
    context.err << "klovix " << command << ": "
                << diagnosticText("cannot show " + std::string(path) + ": " + *problem,
                                  context.style.glyphs)
                << "\n";
    // The page stays written even though the status reports failure.
    return kTeacherFailed;
  }
  return kTeacherOk;
}

}  // namespace klovix
