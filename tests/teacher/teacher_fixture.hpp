#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/temp_directory.hpp"
#include "present/headless/headless_printer_port.hpp"
#include "teacher/teacher_command.hpp"

namespace klovix::testing {

// A class directory of the test's own, and the teacher's commands run on it
// with their output captured.
class TeacherCommandTest : public ::testing::Test {
 protected:
  // Runs `klovix ARGS...`; the output lands in out() and err().
  int run(std::vector<std::string_view> args, OutputStyle style = {}) {
    out_.str("");
    err_.str("");
    TeacherContext context{
        .directory = dir_.str(),
        .out = out_,
        .err = err_,
        .style = style,
        .makePrinter =
            [this] {
              // The port stays the test's; the command gets a forwarder to it.
              struct Forward : PrinterPort {
                explicit Forward(HeadlessPrinterPort& to) : to_(to) {}
                PrinterStatus check() override { return to_.check(); }
                PrinterStatus submit(std::string_view title, std::string_view bytes) override {
                  return to_.submit(title, bytes);
                }
                HeadlessPrinterPort& to_;
              };
              return std::unique_ptr<PrinterPort>(new Forward(printer_));
            },
        .printerProblem = printerProblem_,
        .openOnDesktop = [this](const std::string& path) -> std::optional<std::string> {
          opened_.push_back(path);
          return std::nullopt;
        },
        .makeDocumentReader = makeDocumentReader_,
        .wordHasher = wordHasher_,
        .askSecret = [this](std::string_view question) -> std::optional<std::string> {
          asked_.emplace_back(question);
          if (secrets_.empty()) return std::nullopt;
          std::string answer = secrets_.front();
          secrets_.pop_front();
          return answer;
        },
    };
    return runTeacherCommand(args, context);
  }

  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }

  // The lines of `text`, without their line ends.
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

  TempDirectory dir_;
  HeadlessPrinterPort printer_;
  std::optional<std::string> printerProblem_;
  std::vector<std::string> opened_;
  // The import's reader of documents, for the tests that give one.
  std::function<std::unique_ptr<DocumentReader>(std::string& problem)> makeDocumentReader_;
  // The teacher's word: what hashes it, the answers the teacher types when
  // asked, and the questions asked.
  WordHasher* wordHasher_ = nullptr;
  std::deque<std::string> secrets_;
  std::vector<std::string> asked_;
  std::ostringstream out_;
  std::ostringstream err_;
};

}  // namespace klovix::testing
