/*
 * Delivers a command's result as a page, to a file or standard output, or as lines to the printer.
 * Problems come back as optional strings, empty on success. deliverPage goes through writePage
 * first, and only a page written without error is announced and opened on the desktop.
 */
#include "teacher/cli/page_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/failure.hpp"
#include "console/printer.hpp"
#include "teacher/cli/descriptor_output.hpp"

namespace klovix {

std::optional<std::string> writePage(TeacherContext& context, std::string_view path,
                                     const PageWriter& write) {
  // Standard output is checked once, when the command ends.
  if (path == "-") {
    write(context.out);
    return std::nullopt;
  }
  const std::string name(path);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write " + name + ": " + std::strerror(errno);
  int error = 0;
  {
    // The block ends the stream and its buffer before fd is closed; the error is fetched first,
    // while the buffer still exists.
    DescriptorOutput buffer(fd);
    std::ostream file(&buffer);
    write(file);
    error = outputError(file);
  }
  // close can be the first call to report a failed write, but an earlier error is kept, as it is
  // nearer the cause.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return "cannot write " + name + ": " + std::strerror(error);
  return std::nullopt;
}

std::optional<std::string> printLines(TeacherContext& context, std::string_view title,
                                      const std::vector<std::string>& lines) {
  // The problem may quote the setting as it was given.
  if (context.printerProblem) return diagnosticText(*context.printerProblem, context.style.glyphs);
  const std::unique_ptr<PrinterPort> port = context.makePrinter();
  // The port is declared before the printer built on it, so it is destroyed after it.
  Printer printer(*port);
  try {
    printer.begin(title);
    for (const std::string& line : lines) printer.print(line);
    printer.endLine();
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
                const PageWriter& write, const std::string& written) {
  if (const auto problem = writePage(context, path, write)) {
    diagnostic(context, command) << diagnosticText(*problem, context.style.glyphs) << "\n";
    return kTeacherFailed;
  }
  // With "-" the page itself went to standard output, and this line would end up behind it as part
  // of the page.
  if (path != "-" && !written.empty()) context.out << path << ": " << written << "\n";
  if (!open) return kTeacherOk;
  if (const auto problem = context.openOnDesktop(std::string(path))) {
    diagnostic(context, command) << diagnosticText(
                                        "cannot show " + std::string(path) + ": " + *problem,
                                        context.style.glyphs)
                                 << "\n";
    return kTeacherFailed;
  }
  return kTeacherOk;
}

}  // namespace klovix
